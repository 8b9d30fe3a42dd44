// Moves the keyboard focus through the designer's grid, so it runs alone.
// Tab goes from cell to cell as it went from entry to entry: the cell it reaches edits, the cell it
// leaves shows text again, a check box takes the space bar, and what is typed reaches the statement.
#include "interface/objects/editors/table_view.hpp"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>

#include "interface/objects/mysql/my_sql_page_column.hpp"
#include "marnel/meta/meta_column.hpp"
#include "tests/interface/objects/editors/object_editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::objects {
namespace {

using model::meta::MetaColumn;

class TableViewFocus : public tests::EditorTest {
protected:
  // Moves the focus as Tab (or Shift+Tab) does.
  void tab(GtkDirectionType direction = GTK_DIR_TAB_FORWARD) {
    g_signal_emit_by_name(m_workspace->window().gobj(), "move-focus", direction);
  }
  // The editable that has the keyboard, or null.
  GtkEditable* focused_editable() {
    auto* focus = m_workspace->window().get_focus();
    return focus && GTK_IS_EDITABLE(focus->gobj()) ? GTK_EDITABLE(focus->gobj()) : nullptr;
  }
  static bool holds_focus(MetaCell& cell, Gtk::Widget* focus) {
    return cell.editing() && focus && cell.get_editor() &&
           (focus == cell.get_editor() || focus->is_ancestor(*cell.get_editor()));
  }
};

TEST_F(TableViewFocus, TabEditsCellAfterCellAndWhatIsTypedReachesTheStatement) {
  ASSERT_TRUE(tests::iterate_until([&] { return m_workspace->window().is_active(); }));
  auto& view = open<TableView>("TableView", "orders", "orders");
  view.get_book().set_current_page(0);
  ASSERT_TRUE(tests::iterate_until([&] { return view.get_page_ready(0); }));
  auto* columns = dynamic_cast<mysql::MySQLPageColumn*>(view.get_active_page());
  ASSERT_NE(columns, nullptr);
  auto note = std::static_pointer_cast<MetaColumn>(columns->get_rows().at(3));
  ASSERT_EQ(note->get_name(), "note");
  std::vector<MetaCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    cells = text_cells_of(columns->get_view(), *note);
    return cells.size() == 8;
  }));

  edit(*cells[0]);
  ASSERT_TRUE(holds_focus(*cells[0], m_workspace->window().get_focus()));
  // Tab: the type cell edits, the name shows text again.
  tab();
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[1], m_workspace->window().get_focus()); }));
  ASSERT_TRUE(tests::iterate_until([&] { return !cells[0]->editing(); }));
  ASSERT_NE(focused_editable(), nullptr);
  gtk_editable_set_text(focused_editable(), "mediumtext");
  // On through length and scale to the "Not Null" box, which the space bar ticks.
  for (int cell : {2, 3, 4}) {
    tab();
    ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[cell], m_workspace->window().get_focus()); }))
        << cell;
  }
  auto* not_null = dynamic_cast<Gtk::CheckButton*>(cells[4]->get_editor());
  ASSERT_NE(not_null, nullptr);
  EXPECT_TRUE(not_null->activate());
  EXPECT_TRUE(note->get_not_null());
  // Tab leaves the box for the "Virtual" one; the cells left behind show text again.
  tab();
  ASSERT_TRUE(tests::iterate_until([&] { return holds_focus(*cells[5], m_workspace->window().get_focus()); }));
  ASSERT_TRUE(tests::iterate_until([&] { return !cells[1]->editing() && !cells[4]->editing(); }));
  EXPECT_EQ(cells[1]->get_text(), "mediumtext");
  EXPECT_EQ(cells[4]->get_text(), "1");
  const std::string statement = view.make();
  for (const char* part : {"MODIFY COLUMN `note` mediumtext ", " NOT NULL "})
    EXPECT_NE(statement.find(part), std::string::npos) << part << " in " << statement;
}

}  // namespace
}  // namespace orvandel::interface::objects
