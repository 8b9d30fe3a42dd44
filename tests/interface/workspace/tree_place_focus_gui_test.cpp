// The object tree keeps its place while a database's rows are read again, so that the next press
// goes to the row that was under the pointer.
#include <unistd.h>

#include <cmath>

#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treelistrow.h>

#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/workspace.hpp"
#include "tests/interface/app/app_server_fixture.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::workspace::tree_place_focus_gui_test {
namespace {

using tests::iterate_until;

class TreePlace : public tests::AppServerTest {
protected:
  TreePlace() : AppServerTest("ot_place") {}
  std::string database_sql() const override {
    std::string tables;
    for (int i = 100; i < 220; ++i) tables += "CREATE TABLE t" + std::to_string(i) + " (id INT); ";
    return tables;
  }
  Workspace* open_workspace(workbench::Workbench& window) {
    return AppServerTest::open_workspace(window, "Place", 1200, 700);
  }
  // The tree's scrolled window.
  static Gtk::ScrolledWindow* scroller_of(Gtk::Widget& root) {
    for (auto* widget = root.get_parent(); widget; widget = widget->get_parent())
      if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(widget)) return scroller;
    return nullptr;
  }
  // The place comes back once the rows are laid out, a frame or two after they are read, and stays.
  static void expect_place(const Glib::RefPtr<Gtk::Adjustment>& adjustment, double place, const char* when) {
    iterate_until([&] { return std::abs(adjustment->get_value() - place) <= 1.0; }, std::chrono::seconds(5));
    tests::iterate_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(adjustment->get_value(), place, 1.0) << when;
  }
};

// Scrolled halfway down its tables, the tree stays there when the database is read again after a
// designer's save, and when the database is closed and opened again.
TEST_F(TreePlace, TheTreeKeepsItsPlaceWhenADatabaseIsReadAgain) {
  int status = run([&](tests::TestApplication& app) {
    auto* workspace = open_workspace(*app.get_workbench());
    ASSERT_NE(workspace, nullptr);
    auto& pane = workspace->get_repository_pane();
    auto database = pane.tree_list_locate(nullptr, m_db, false);
    ASSERT_TRUE(database);
    database->set_expanded(true);
    ASSERT_TRUE(iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
    auto tables = pane.tree_list_locate(database, "Tables", false);
    ASSERT_TRUE(tables);
    tables->set_expanded(true);
    ASSERT_TRUE(
        iterate_until([&] { return !pane.is_loading() && tables->get_child_row(119); }, std::chrono::seconds(20)));
    auto* scroller = scroller_of(pane.get_view());
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    ASSERT_TRUE(iterate_until([&] { return adjustment->get_upper() > adjustment->get_page_size() * 3; }));
    // The user scrolls rows already shown.
    tests::iterate_for(std::chrono::milliseconds(200));
    adjustment->set_value(adjustment->get_upper() / 2);
    tests::settle();
    const double place = adjustment->get_value();
    ASSERT_GT(place, 0);

    pane.refresh_object({m_db, "t150", "TABLE"});
    ASSERT_TRUE(iterate_until(
        [&] {
          auto again = pane.tree_list_locate(database, "Tables", false);
          return !pane.is_loading() && again && again->get_expanded() && again->get_child_row(119);
        },
        std::chrono::seconds(20)));
    expect_place(adjustment, place, "after a refresh");

    database->set_expanded(false);
    tests::settle();
    const double closed = adjustment->get_value();
    database->set_expanded(true);
    ASSERT_TRUE(iterate_until([&] { return !pane.is_loading(); }, std::chrono::seconds(20)));
    expect_place(adjustment, closed, "after the database opened again");
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::workspace::tree_place_focus_gui_test
