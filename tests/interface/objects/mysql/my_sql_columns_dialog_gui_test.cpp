#include "interface/objects/mysql/my_sql_columns_dialog.hpp"

#include <gtkmm/entry.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/value_integer.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::objects::mysql::my_sql_columns_dialog_gui_test {
namespace {

class ColumnsDialogTest : public tests::GuiTest {};

// The key parts of a field read into rows and go back as the field's text; a name the table lacks
// and a lower-case order stay as they were, a row without a name goes.
TEST_F(ColumnsDialogTest, ReadsAndWritesTheKeyParts) {
  auto table = orvandel::model::meta::MetaTable::create_with_names("shop", "shop", "t");
  for (const char* name : {"id", "name", "my col"}) table->new_column(name, 24);
  Gtk::Entry field;
  field.set_text("id(010) DESC, name asc, `my col`(20), gone");
  auto* dialog = new MySQLColumnsDialog(datagrid::TextTarget::of(field), "Columns");
  dialog->load_table(*table);
  auto model = dialog->get_table_model();
  ASSERT_EQ(model->get_n_rows(), 4u);
  EXPECT_EQ(model->get_row(0)->get_value_at(1)->to_string(), "10");
  EXPECT_EQ(model->get_row(2)->get_value_at(0)->to_string(), "my col");
  EXPECT_EQ(dialog->text(), "id(10) DESC, name asc, `my col`(20), gone");

  model->get_row(3)->set_value_at(0, orvandel::model::data::ValueString::create(""));
  model->get_row(1)->set_value_at(1, orvandel::model::data::ValueInteger::create(3072));
  dialog->close_and_save_data();
  EXPECT_EQ(field.get_text(), "id(10) DESC, name(3072) asc, `my col`(20)");
  delete dialog;

  // An empty field starts with one empty row and writes nothing back.
  field.set_text("");
  dialog = new MySQLColumnsDialog(datagrid::TextTarget::of(field), "Columns");
  dialog->load_table(*table);
  EXPECT_EQ(dialog->get_table_model()->get_n_rows(), 1u);
  dialog->close_and_save_data();
  EXPECT_EQ(field.get_text(), "");
  delete dialog;
}

}  // namespace
}  // namespace orvandel::interface::objects::mysql::my_sql_columns_dialog_gui_test
