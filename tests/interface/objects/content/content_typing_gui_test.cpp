// What a user types into the cells of a table's data page, with the pointer and the keyboard of the
// display, reaches the server as typed: a new row's NULL cells entered by a click or by Tab, and an
// existing row's NULL cell typed over, for each kind of column.
#include <ostream>

#include <gtkmm/text.h>

#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::content_typing_gui_test {
namespace {

class ContentTyping : public tests::ContentViewTest {
protected:
  static bool click(Gtk::Widget& widget) { return tests::pointer_click(GTK_WIDGET(widget.gobj())); }
  // The cell's field has the keyboard and starts empty, the NULL mark only its placeholder.
  static bool typing_into(datagrid::GridCell* cell) {
    return cell && tests::iterate_until([&] { return cell->get_field() && cell->get_field()->has_focus(); }) &&
           cell->get_field()->get_text().empty() &&
           cell->get_field()->get_placeholder_text() == datagrid::IGridable::null_text;
  }
  void press_save(datagrid::DataGridView& grid) {
    ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(grid.gobj()), "Save")));
    drain();
  }
};

struct ColumnKind {
  const char* name;  // the test's name
  const char* type;
  const char* typed;
  const char* stored;  // as the server gives it back
};

const ColumnKind column_kinds[] = {
    {"Int", "INT", "42", "42"},
    {"Float", "FLOAT", "5.3", "5.3"},
    {"Decimal", "DECIMAL(6,2)", "12.5", "12.50"},
    {"Varchar", "VARCHAR(20)", "abc", "abc"},
    {"Date", "DATE", "2024-02-29", "2024-02-29"},
    {"Datetime", "DATETIME", "2024-02-29 13:14:15", "2024-02-29 13:14:15"},
    {"Enum", "ENUM('red','green','blue')", "green", "green"},
    {"Set", "SET('a','b','c')", "a,c", "a,c"},
    {"Json", "JSON", "{\"k\": [1, 2]}", "{\"k\": [1, 2]}"},
};

std::ostream& operator<<(std::ostream& out, const ColumnKind& kind) { return out << kind.name; }

// A kind of column each: the kinds run side by side, each well within a test's time on a busy machine.
class ContentTypingKinds : public ContentTyping, public ::testing::WithParamInterface<ColumnKind> {};

TEST_P(ContentTypingKinds, WhatIsTypedIntoANullCellIsStored) {
  const ColumnKind& kind = GetParam();
  const std::string table = "t";
  sql("CREATE TABLE " + table + " (id INT PRIMARY KEY, x " + kind.type + " NULL); INSERT INTO " + table +
      " VALUES (9, NULL)");
  auto& page = open(table);
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(grid.gobj())));
  auto stored = [&](int id) {
    return one("SELECT IFNULL(x, 'NULL') FROM " + table + " WHERE id = " + std::to_string(id));
  };

  // "+", the key typed, then the next cell: clicked, ended by Return and saved; reached by Tab and
  // saved while it is still being typed into.
  for (const bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "tab" : "click");
    const int id = by_tab ? 2 : 1;
    auto row = press_append(grid);
    ASSERT_TRUE(row);
    auto* key = cell_of(grid, row, 0);
    ASSERT_TRUE(key && click(*key));
    ASSERT_TRUE(tests::iterate_until([&] { return key->get_editing(); }));
    ASSERT_TRUE(tests::type_text(std::to_string(id)));
    auto* cell = cell_of(grid, row, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(by_tab ? tests::press_keys("Tab") : click(*cell));
    ASSERT_TRUE(typing_into(cell));
    ASSERT_TRUE(tests::type_text(kind.typed));
    if (std::string(kind.type) == "FLOAT" && by_tab) tests::Shot::save_png(m_workspace->window(), "grid-new-row-typed");
    if (!by_tab) {
      ASSERT_TRUE(tests::press_keys("Return"));
    }
    press_save(grid);
    EXPECT_EQ(stored(id), kind.stored);
    EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_UNCHANGED);
  }

  // A stored row's NULL cell: the pointer goes there and leaves the edit, then the keys alone
  // start it; Tab at the row's end keeps what was typed.
  auto* cell = cell_of(grid, grid.get_model_origin()->get_row(0), 1);
  ASSERT_TRUE(cell && click(*cell));
  ASSERT_TRUE(typing_into(cell));
  ASSERT_TRUE(tests::press_keys("Escape"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing() && cell->has_focus(); }));
  ASSERT_TRUE(tests::type_text(kind.typed));
  ASSERT_TRUE(tests::press_keys("Tab"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cell->get_editing(); }));
  press_save(grid);
  EXPECT_EQ(stored(9), kind.stored);
  EXPECT_FALSE(grid.get_data_dirty());
  EXPECT_EQ(close_message_boxes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Columns, ContentTypingKinds, ::testing::ValuesIn(column_kinds),
                         [](const ::testing::TestParamInfo<ColumnKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvandel::interface::objects::content_typing_gui_test
