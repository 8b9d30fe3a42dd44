/*
 * Exercises three small editors of the transform wizard with no database: the field mapping, the
 * recordset list and the data preview. A helper builds table descriptions in memory, the tests
 * call the editors' handlers directly, and the outcome is read back mostly as the saved text. A
 * counter on the change signal tells edits from loading, which must stay silent. The editors are
 * local objects placed in a window, so a test takes the editor out of the window before destroying
 * it.
 */
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/window.h>

#include "interface/builder/where_view.hpp"
#include "interface/storages/Transform/data_preview.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/recordset.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::storages::transform::transform_editors_gui_test {
namespace {

// The first keys columns become the primary key: with names id, name, note and keys 1 that is id
// alone, and with 0 the table has no key.
std::shared_ptr<orvandel::model::meta::MetaTable> table(const std::vector<std::string>& names, std::size_t keys) {
  auto result = orvandel::model::meta::MetaTable::create_with_names("db", "db", "t");
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto column = orvandel::model::meta::MetaColumn::create();
    column->set_name(names[i]);
    column->set_is_primary_key(i < keys);
    result->get_columns().push_back(column);
  }
  return result;
}

class TransformEditors : public tests::GuiTest {};

TEST_F(TransformEditors, FieldMappingPairsEqualNamesAndKeepsItsText) {
  FieldMapping mapping;
  int changed = 0;
  mapping.signal_changed().connect([&] { ++changed; });
  auto source = table({"id", "name", "note"}, 1);
  auto target = table({"id", "name", "title"}, 0);
  mapping.initialize(*source, *target, false);
  EXPECT_EQ(mapping.source_names->get_n_items(), 3u);
  EXPECT_EQ(mapping.target_names, (std::vector<std::string>{"id", "name", "title"}));
  EXPECT_EQ(mapping.save(), "id=id;name=name");
  // A key of the source pairs with the same name in the target even where that is no key.
  mapping.initialize(*source, *target, true);
  EXPECT_EQ(mapping.target_names, std::vector<std::string>{});
  // Initializing adds its proposals to the rows already there: the two pairs from the first call
  // stay and the key pair id=id follows them. Loading an empty text beforehand, as done below,
  // leaves the proposal alone.
  EXPECT_EQ(mapping.save(), "id=id;name=name;id=id");
  // Rows may be keyed on a unique key too: it is offered, the primary key proposed.
  auto unique = orvandel::model::meta::MetaIndex::create();
  unique->set_kind("UNIQUE");
  unique->get_columns().push_back("note");
  source->get_indexes().push_back(unique);
  mapping.load("");
  mapping.initialize(*source, *target, true);
  EXPECT_EQ(mapping.source_names->get_n_items(), 2u);
  EXPECT_EQ(std::string(mapping.source_names->get_string(1)), "note");
  EXPECT_EQ(mapping.save(), "id=id");
  EXPECT_EQ(changed, 0);

  struct Case {
    const char* text;
    std::size_t rows;
  };
  // Loading and saving must give back the same text even where it is odd: an empty text is no row,
  // a leading semicolon is an empty first row, and a word without an equals sign is still one row.
  for (const Case& c : {Case{"", 0}, Case{"a=x;b=b", 2}, Case{";a=x", 2}, Case{"nothing", 1}}) {
    mapping.load(c.text);
    EXPECT_EQ(mapping.rows().size(), c.rows) << c.text;
    EXPECT_EQ(mapping.save(), c.text);
  }
  EXPECT_EQ(changed, 0);

  // The cells: a source choice makes both sides that field; a typed target is kept as typed.
  mapping.initialize(*source, *target, false);
  mapping.load("id=id;name=name");
  Gtk::Window window;
  window.set_child(mapping);
  window.present();
  // The handlers take the raw GObject of the row, as a cell would hand it over; the model's own
  // reference keeps the row alive.
  auto row = mapping.get_model()->get_object(1)->gobj();
  mapping.target_field_changed_handler(row, "label");
  EXPECT_EQ(mapping.save(), "id=id;name=label");
  mapping.source_activated_handler(row, "note");
  EXPECT_EQ(mapping.save(), "id=id;note=note");
  mapping.list_append_clicked_handler();
  EXPECT_EQ(mapping.save(), "id=id;note=note;name=value");
  mapping.get_model()->select_item(2, true);
  mapping.list_moveup_clicked_handler();
  EXPECT_EQ(mapping.save(), "id=id;name=value;note=note");
  // The four changes are the typed target, the source choice, the append and the move; selecting a
  // row does not count.
  EXPECT_EQ(changed, 4);
  // The mapping lives on the stack, so it leaves the window before the window is destroyed.
  window.unset_child();
  window.destroy();
}

TEST_F(TransformEditors, RecordsetKeepsEmptyRowsAndTakesTheBuildersCondition) {
  Recordset recordset;
  Gtk::Window window;
  window.set_child(recordset);
  window.present();
  int changed = 0;
  recordset.signal_changed().connect([&] { ++changed; });
  recordset.list_append_clicked_handler();
  recordset.list_append_clicked_handler();
  ASSERT_TRUE(tests::iterate_until([&] { return recordset.view_table.get_mapped(); }));
  recordset.expression_entry_changed_handler(recordset.get_model()->get_object(1)->gobj(), "`id` < 10");
  EXPECT_EQ(recordset.save(), ";`id` < 10");
  // Two appends and one edit make three; the load that follows must leave the count there.
  EXPECT_EQ(changed, 3);
  recordset.load(";`id` < 10");
  EXPECT_EQ(recordset.rows(), (std::vector<std::string>{"", "`id` < 10"}));
  EXPECT_EQ(changed, 3);

  // Closing the builder puts its condition (here none) into the entry that opened it.
  Gtk::Entry entry;
  entry.set_text("old");
  recordset.expr_icon_pressed_handler(entry);
  EXPECT_TRUE(recordset.get_expression_window().get_visible());
  recordset.get_expression_window().close();
  EXPECT_FALSE(recordset.get_expression_window().get_visible());
  EXPECT_EQ(std::string(entry.get_text()), "");
  window.unset_child();
  window.destroy();
}

TEST_F(TransformEditors, DataPreviewShowsEachModelsOwnColumns) {
  DataPreview preview;
  auto first = widgets::TableRows::create({"a", "b", "c"});
  widgets::TableRows::append(*first, {"1", "2", "3"});
  preview.preview("<t>", "orvandel-object-table", first);
  EXPECT_EQ(preview.data_grid.get_columns()->get_n_items(), 3u);
  EXPECT_EQ(preview.object_name.get_text(), "<t>");
  auto second = widgets::TableRows::create({"x"});
  preview.preview("u", "orvandel-object-table", second);
  // The columns are replaced, not added to: after a model of three columns, one of a single column
  // leaves one.
  EXPECT_EQ(preview.data_grid.get_columns()->get_n_items(), 1u);
  EXPECT_EQ(preview.get_table(), second);
}

}  // namespace
}  // namespace orvandel::interface::storages::transform::transform_editors_gui_test
