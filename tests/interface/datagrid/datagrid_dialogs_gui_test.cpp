/*
 * Drives three of the grid's dialogs by calling their handlers directly. The cell jump works on a
 * loaded grid, and its success shows in the dialog hiding and the cursor moving. The other two
 * read a text field through TextTarget, present its content as table rows and write it back in
 * close_and_save_data(), so their tests compare the field's text before and after.
 */
#include <gtest/gtest.h>

#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>

#include "interface/datagrid/goto_cell_dialog.hpp"
#include "interface/datagrid/selectable_columns_dialog.hpp"
#include "interface/datagrid/type_values_dialog.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/value_boolean.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::datagrid::datagrid_dialogs_gui_test {
namespace {

using orvandel::model::data::DataType;
using tests::column;

class DatagridDialogsTest : public tests::GridTest {
protected:
  // Turns the dialog's hide signal into the flag `closed`, which a test polls while the main loop
  // runs. Nothing resets the flag, so a test can wait for one closing.
  void watch(Gtk::Window& dialog) {
    dialog.signal_hide().connect([this] { closed = true; });
  }
  bool closed = false;
};

TEST_F(DatagridDialogsTest, GotoCellShowsTheLimitsAndMovesTheCursor) {
  grid->initialize(setting::UserSetting::create(), false);
  std::vector<std::vector<const char*>> rows(250, {"1", "2", "3", "4", "5", "6", "7"});
  std::vector<orvandel::model::data::ColumnPtr> columns;
  for (int i = 0; i < 7; ++i) columns.push_back(column("c" + std::to_string(i), DataType::INT));
  grid->load(tests::make_model(columns, rows));
  auto* dialog = new GotoCellDialog(*grid, "Go to cell");
  dialog->set_transient_for(*window);
  watch(*dialog);
  dialog->present();
  EXPECT_EQ(dialog->get_title(), "Go to cell - Orvandel");
  // The model has 250 rows and 7 columns, and the hint names its last cell.
  EXPECT_EQ(dialog->get_entry().get_placeholder_text(), "[Max sample] 250:7");
  dialog->get_entry().set_text("   ");
  dialog->button_apply_clicked_handler();
  // A frame painted after the press: the dialog is still shown.
  EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(dialog->gobj())));
  EXPECT_FALSE(closed) << "blanks leave the dialog open";
  save_png(*dialog, "goto-cell-dialog");
  dialog->get_entry().set_text("120:3");
  dialog->button_apply_clicked_handler();
  EXPECT_TRUE(tests::iterate_until([&] { return closed; }));
  int row = 0, col = 0;
  grid->get_cursor_position(row, col);
  EXPECT_EQ(row, 120);
  EXPECT_EQ(col, 3);
  delete dialog;
}

TEST_F(DatagridDialogsTest, SelectableColumnsTickTheNamesOfTheField) {
  // Names are split at the comma alone. In "a, b" the second name is " b" with its space, which
  // matches no column: just a is ticked, and saving with c gives "a,c".
  struct Case {
    std::string field;
    std::vector<bool> ticked;
    std::string saved_with_c;
  } cases[] = {{"a,b", {true, true, false}, "a,b,c"}, {"a, b", {true, false, false}, "a,c"}};
  for (const auto& c : cases) {
    Gtk::Entry field;
    field.set_text(c.field);
    SelectableColumnsDialog dialog(TextTarget::of(field), "Columns");
    dialog.load_with_names({"a", "b", "c"});
    auto& table = *dialog.get_table_model();
    for (guint i = 0; i < 3; ++i)
      EXPECT_EQ(table.get_row(i)->get_value_at(0)->to_string() == "true", c.ticked[i]) << c.field << " " << i;
    table.get_row(2)->set_value_at(0, orvandel::model::data::ValueBoolean::create(true));
    dialog.close_and_save_data();
    EXPECT_EQ(std::string(field.get_text()), c.saved_with_c);
  }
}

TEST_F(DatagridDialogsTest, TypeValuesEditTheQuotedList) {
  Gtk::Entry field;
  // The doubled quote inside the second item stands for one quote, so the list reads as x and
  // it's.
  field.set_text("'x','it''s'");
  auto* dialog = new TypeValuesDialog(TextTarget::of(field), "Values");
  dialog->initialize(nullptr);
  dialog->set_transient_for(*window);
  dialog->present();
  ASSERT_EQ(dialog->get_table_model()->get_n_rows(), 2u);
  dialog->button_append_clicked_handler();
  save_png(*dialog, "type-values-dialog");
  // Item 1 is it's, so moving it up puts x second. The appended row stays blank and adds nothing
  // to the saved text.
  dialog->get_selection().select_item(1, true);
  dialog->button_moveup_clicked_handler();
  EXPECT_EQ(dialog->get_table_model()->get_row(0)->get_value_at(0)->to_string(), "it's");
  dialog->close_and_save_data();
  EXPECT_EQ(std::string(field.get_text()), "'it''s', 'x'");
  delete dialog;

  Gtk::Entry empty;
  TypeValuesDialog blank(TextTarget::of(empty), "Values");
  blank.initialize(nullptr);
  // An empty field still gives one blank row to type into, and saving that row must leave the
  // field empty, without a pair of quotes.
  EXPECT_EQ(blank.get_table_model()->get_n_rows(), 1u);
  blank.close_and_save_data();
  EXPECT_EQ(std::string(empty.get_text()), "");
}

}  // namespace
}  // namespace orvandel::interface::datagrid::datagrid_dialogs_gui_test
