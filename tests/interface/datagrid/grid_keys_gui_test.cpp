// The grid's own keys, pressed on the display's keyboard with the focus where a user's click left it.
#include <gtest/gtest.h>

#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/text.h>

#include "interface/datagrid/grid_cell.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/interface/datagrid/grid_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::datagrid::grid_keys_gui_test {
namespace {

class GridKeysTest : public tests::GridTest {
protected:
  void load(bool editable) {
    load_names(editable);
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(window->gobj())));
  }
  void TearDown() override {
    // A field checks its focus a moment after losing it; let that pass before it goes.
    window->unset_focus();
    EXPECT_TRUE(tests::iterate_until([&] { return no_cell_editing(); }));
    settle();
    GridTest::TearDown();
  }
  GridCell* cell(const std::string& text) {
    GridCell* found = nullptr;
    GridCell::for_each(GTK_WIDGET(grid->get_grid().gobj()), [&](GridCell& each) {
      if (!found && each.get_text() == Glib::ustring(text)) found = &each;
    });
    return found;
  }
  // The pointer on a cell, and Escape out of the edit it starts: the cell keeps the keyboard.
  bool focus_cell(const std::string& text) {
    auto* target = cell(text);
    return target && tests::pointer_click(GTK_WIDGET(target->gobj())) &&
           (!target->get_editing() || tests::press_keys("Escape")) &&
           tests::iterate_until([&] { return !target->get_editing() && target->has_focus(); });
  }
  void select(std::initializer_list<guint> positions) {
    grid->get_selector().unselect_all();
    for (auto position : positions) grid->get_selector().select_item(position, false);
  }
};

TEST_F(GridKeysTest, ControlCCopiesTheSelectedRowsWhereverTheTableHasTheFocus) {
  load(false);
  auto copied = [&] {
    Gdk::Display::get_default()->get_clipboard()->set_text("before");
    select({0, 2});
    EXPECT_TRUE(tests::press_keys("ctrl+c"));
    std::string text;
    tests::iterate_until([&] { return (text = tests::clipboard_text()) != "before"; });
    return text;
  };
  ASSERT_TRUE(focus_cell("ann"));
  EXPECT_EQ(copied(), "10\tann\n33\tcy\n") << "a cell";
  // The row: the list moves the focus from the cell to its row.
  auto* row = gtk_widget_get_parent(gtk_widget_get_parent(GTK_WIDGET(cell("ann")->gobj())));
  ASSERT_TRUE(gtk_widget_grab_focus(row));
  EXPECT_EQ(copied(), "10\tann\n33\tcy\n") << "a row";
  // A click on a column's title sorts by it.
  auto* title = tests::find_label(GTK_WIDGET(grid->get_grid().gobj()), "name");
  ASSERT_TRUE(title && tests::pointer_click(title));
  EXPECT_EQ(copied(), "2\t\n33\tcy\n") << "the header";

  // A query's result offers no Paste or Delete.
  EXPECT_TRUE(tests::press_keys("Delete"));
  EXPECT_EQ(model->get_n_rows(), 3u);
}

TEST_F(GridKeysTest, ControlVAndDeleteDoWhatTheMenuDoesButNotInACellBeingEdited) {
  load(true);
  ASSERT_TRUE(focus_cell("ann"));
  // Paste writes the clipboard's line over the selected row.
  Gdk::Display::get_default()->get_clipboard()->set_text("7\tbee");
  select({0});
  ASSERT_TRUE(tests::press_keys("ctrl+v"));
  auto first = model->get_row(0);
  ASSERT_TRUE(tests::iterate_until([&] { return first->get_value_at(1)->to_string() == "bee"; }));
  EXPECT_EQ(first->get_value_at(0)->to_string(), "7");
  EXPECT_EQ(first->get_version(), orvandel::model::data::ROW_UPDATED);
  // The row to be saved stands out.
  EXPECT_TRUE(tests::iterate_until([&] { return cell("bee") && cell("bee")->has_css_class("datagrid-dirty"); }));
  EXPECT_FALSE(cell("cy")->has_css_class("datagrid-dirty"));

  // In a cell being typed into the keys are the text's.
  auto* edited = cell("cy");
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(edited->gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return edited->get_field() && edited->get_field()->has_focus(); }));
  ASSERT_TRUE(tests::press_keys("Home"));
  ASSERT_TRUE(tests::press_keys("Delete"));
  EXPECT_TRUE(tests::iterate_until([&] { return edited->get_field()->get_text() == "y"; }));
  EXPECT_EQ(model->get_n_rows(), 3u);
  ASSERT_TRUE(tests::press_keys("Escape"));

  // Delete marks the selected rows deleted.
  select({0, 2});
  ASSERT_TRUE(tests::press_keys("Delete"));
  ASSERT_TRUE(tests::iterate_until([&] { return model->get_n_rows() == 1u; }));
  EXPECT_EQ(model->get_row(0)->get_value_at(0)->to_string(), "2");
  std::size_t deleted = 0;
  for (const auto& row : grid->get_cache()) deleted += row->get_version() == orvandel::model::data::ROW_DELETED;
  EXPECT_EQ(deleted, 2u);
}

}  // namespace
}  // namespace orvandel::interface::datagrid::grid_keys_gui_test
