#include "interface/repository/repository_pane.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::repository::repository_pane_gui_test {
namespace {

using contracts::MetaItem;
using Row = Glib::RefPtr<Gtk::TreeListRow>;

constexpr int TABLES = 120;

std::string table_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%03d", i);
  return name;
}

std::vector<std::string> child_names(const Row& row) {
  std::vector<std::string> names;
  for (guint i = 0; row; ++i) {
    auto child = row->get_child_row(i);
    if (!child) break;
    auto object = MetaItem::object_of(child->get_item());
    names.push_back(object ? object->get_name() : "(loading)");
  }
  return names;
}

// The expander arrow the view shows for `row`, null while the row has no widget.
GtkWidget* expander_of(GtkWidget* root, const Row& row) {
  if (GTK_IS_TREE_EXPANDER(root) && gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(root)) == row->gobj()) {
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
      if (g_strcmp0(gtk_widget_get_css_name(child), "expander") == 0) return child;
  }
  for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (auto* found = expander_of(child, row)) return found;
  return nullptr;
}

// The column's title button: a press on it sorts the tree.
GtkWidget* column_title(GtkWidget* root) {
  if (g_strcmp0(gtk_widget_get_css_name(root), "button") == 0 && gtk_widget_get_parent(root) &&
      g_strcmp0(gtk_widget_get_css_name(gtk_widget_get_parent(root)), "header") == 0)
    return root;
  for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (auto* found = column_title(child)) return found;
  return nullptr;
}

class RepositoryPaneGui : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    if (HasFatalFailure()) return;
    std::string tables;
    for (int i = TABLES - 1; i >= 0; --i) tables += "CREATE TABLE `" + table_name(i) + "` (id INT);";
    m_db.sql(tables);
    m_connection->get_server()->set_provider("MySQL");
    m_workspace = std::make_unique<tests::TestWorkspace>(m_connection);
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(400, 700);
    m_pane = Gtk::make_managed<RepositoryPane>();
    m_window->set_child(*m_pane);
    m_window->present();
  }
  void TearDown() override {
    m_window.reset();
    m_workspace.reset();
    SqlPageTest::TearDown();
  }

  std::unique_ptr<Gtk::Window> m_window;
  RepositoryPane* m_pane = nullptr;
  std::unique_ptr<tests::TestWorkspace> m_workspace;
};

// A node of many members opens at once with its first ones and takes the rest in slices, the
// window drawing in between; every member comes, in the server's order.
TEST_F(RepositoryPaneGui, ALargeNodeOpensWithItsFirstMembersAndTakesTheRestInSlices) {
  std::vector<std::string> all;
  for (int i = 0; i < TABLES; ++i) all.push_back(table_name(i));
  Row tables;
  int ticks = 0;
  auto ticker = Glib::signal_timeout().connect(
      [&] {
        ++ticks;
        return true;
      },
      1);
  int paints = 0;
  auto painted = m_window->get_frame_clock()->signal_paint().connect([&] { ++paints; });
  m_pane->initialize_async(*m_workspace, m_connection, {});
  ASSERT_TRUE(tests::iterate_until([&] {
    auto database = m_pane->tree_list_locate(nullptr, m_db.database(), false);
    tables = database ? m_pane->tree_list_locate(database, "Tables", false) : nullptr;
    return tables && tables->get_child_row(0);
  }));
  // Opened, and its first table selected, before the last one is in.
  EXPECT_TRUE(tables->get_expanded());
  EXPECT_FALSE(tables->get_child_row(TABLES - 1));
  Row selected;
  ASSERT_TRUE(m_pane->tree_list_selected(selected));
  EXPECT_EQ(MetaItem::object_of(selected->get_item())->get_name(), "t000");
  EXPECT_TRUE(m_pane->is_loading());
  const int at_open = ticks;
  int paints_while_filling = -1;
  ASSERT_TRUE(tests::iterate_until([&] {
    if (m_pane->is_loading()) paints_while_filling = paints;
    return !m_pane->is_loading();
  }));
  ticker.disconnect();
  painted.disconnect();
  EXPECT_GT(ticks, at_open + 1) << "the main loop waited for the node to fill";
  EXPECT_GT(paints_while_filling, 0) << "the window did not show the first members before the rest went in";
  EXPECT_EQ(child_names(tables), all);

  // Closed and opened again with presses on its arrow, it fills again.
  auto press_arrow = [&] {
    GtkWidget* arrow = nullptr;
    // The view may put its place back after the last slice: the arrow is pressed once it shows.
    ASSERT_TRUE(tests::iterate_until(
        [&] { return (arrow = expander_of(GTK_WIDGET(m_pane->gobj()), tables)) && gtk_widget_get_mapped(arrow); }));
    ASSERT_TRUE(tests::pointer_click(arrow)) << tests::last_press_trace();
  };
  press_arrow();
  ASSERT_TRUE(tests::iterate_until([&] { return !tables->get_expanded(); }));
  press_arrow();
  ASSERT_TRUE(tests::iterate_until([&] { return tables->get_expanded() && !m_pane->is_loading(); }));
  EXPECT_EQ(child_names(tables), all);

  // A table looked for while the node fills is found at once.
  press_arrow();
  ASSERT_TRUE(tests::iterate_until([&] { return !tables->get_expanded(); }));
  tables->set_expanded(true);
  EXPECT_FALSE(tables->get_child_row(TABLES - 1));
  EXPECT_TRUE(m_pane->tree_list_locate(tables, table_name(TABLES - 1), false));
  EXPECT_EQ(child_names(tables), all);
}

// A window that is not drawn has no frames to wait for: its node fills all the same.
TEST_F(RepositoryPaneGui, ANodeFillsInAWindowNotShown) {
  ASSERT_TRUE(tests::iterate_until([&] { return m_window->get_mapped(); }));
  m_window->set_visible(false);
  m_pane->initialize_async(*m_workspace, m_connection, {});
  Row tables;
  ASSERT_TRUE(tests::iterate_until([&] {
    auto database = m_pane->tree_list_locate(nullptr, m_db.database(), false);
    tables = database ? m_pane->tree_list_locate(database, "Tables", false) : nullptr;
    return tables && tables->get_child_row(0) && !m_pane->is_loading();
  }));
  EXPECT_EQ(child_names(tables).size(), std::size_t(TABLES));
}

// A press on the column's title sorts by name with each node's members kept under it, also those
// of a node that fills while the tree is sorted.
TEST_F(RepositoryPaneGui, TheTitleSortsMembersUnderTheirNodeAlsoWhileANodeFills) {
  m_pane->initialize_async(*m_workspace, m_connection, {});
  Row tables;
  ASSERT_TRUE(tests::iterate_until([&] {
    auto database = m_pane->tree_list_locate(nullptr, m_db.database(), false);
    tables = database ? m_pane->tree_list_locate(database, "Tables", false) : nullptr;
    return tables && tables->get_expanded() && !m_pane->is_loading();
  }));
  // The names of the shown rows from `tables` on, as long as they are its members.
  auto shown_members = [&] {
    const auto& shown = m_pane->get_selection();
    std::vector<std::string> names;
    guint at = 0;
    while (at < shown->get_n_items() && std::dynamic_pointer_cast<Gtk::TreeListRow>(shown->get_object(at)) != tables)
      ++at;
    for (++at; at < shown->get_n_items(); ++at) {
      auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(shown->get_object(at));
      if (!row || row->get_parent() != tables) break;
      names.push_back(MetaItem::object_of(row->get_item())->get_name());
    }
    return names;
  };
  std::vector<std::string> ascending;
  for (int i = 0; i < TABLES; ++i) ascending.push_back(table_name(i));
  const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
  ASSERT_EQ(shown_members(), ascending);

  GtkWidget* title = column_title(GTK_WIDGET(m_pane->gobj()));
  ASSERT_TRUE(title);
  ASSERT_TRUE(tests::pointer_click(title)) << tests::last_press_trace();
  ASSERT_TRUE(tests::pointer_click(title)) << tests::last_press_trace();
  ASSERT_TRUE(tests::iterate_until([&] { return shown_members() == descending; }));

  tables->set_expanded(false);
  tables->set_expanded(true);
  EXPECT_TRUE(m_pane->is_loading());
  ASSERT_TRUE(tests::iterate_until([&] { return !m_pane->is_loading(); }));
  EXPECT_EQ(shown_members(), descending);
}

// A refresh while a node still fills reads it again: the old members stop coming, and the node,
// opened again, holds what the server holds now, each once.
TEST_F(RepositoryPaneGui, ARefreshWhileANodeFillsShowsTheServersMembersOnce) {
  m_pane->initialize_async(*m_workspace, m_connection, {});
  auto tables_node = [&]() -> Row {
    auto database = m_pane->tree_list_locate(nullptr, m_db.database(), false);
    return database ? m_pane->tree_list_locate(database, "Tables", false) : nullptr;
  };
  Row tables;
  ASSERT_TRUE(tests::iterate_until([&] {
    tables = tables_node();
    return tables && tables->get_expanded() && !m_pane->is_loading();
  }));
  m_db.sql("DROP TABLE t005; CREATE TABLE zz_new (id INT)");
  std::vector<std::string> now;
  for (int i = 0; i < TABLES; ++i)
    if (i != 5) now.push_back(table_name(i));
  now.push_back("zz_new");

  tables->set_expanded(false);
  tables->set_expanded(true);
  ASSERT_TRUE(m_pane->is_loading());
  m_pane->tree_list_refresh(tables);
  ASSERT_TRUE(tests::iterate_until([&] {
    tables = tables_node();
    return tables && tables->get_expanded() && !m_pane->is_loading() && tables->get_child_row(0);
  }));
  EXPECT_EQ(child_names(tables), now);
}

}  // namespace
}  // namespace orvandel::interface::repository::repository_pane_gui_test
