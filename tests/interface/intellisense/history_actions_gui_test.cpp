#include "interface/actions/history_actions.hpp"

#include <functional>

#include <gtest/gtest.h>
#include <libpanel.h>

#include "interface/app/features.hpp"
#include "interface/objects/tools/history_view.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::actions::history_actions_gui_test {
namespace {

class HistoryActionsGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    app::Features::register_page_types(workspace::PageRegistry::get_default());
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
    workspace->window().present();
    // The level menu opens over the window and takes its place from it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace->window().gobj())));
  }
  void TearDown() override {
    workbench.reset();
    workspace.reset();
    GuiTest::TearDown();
  }

  objects::HistoryView* open(const std::string& title) {
    return dynamic_cast<objects::HistoryView*>(
        workspace->build_page(contracts::ide::PageType::of<objects::HistoryView>("HistoryView"), title,
                              "orvandel-feature-history", "", "", "", "", false, false));
  }

  // The item of the page's level menu that reads `label`, once a press on the page's menu button
  // has opened it.
  static GtkWidget* level_item(objects::HistoryView& page, const std::string& label) {
    GtkWidget* button = nullptr;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
      if (GTK_IS_MENU_BUTTON(widget)) button = widget;
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        walk(child);
    };
    walk(GTK_WIDGET(page.gobj()));
    if (!button) return nullptr;
    // A press while a menu is still open closes that menu and goes no further.
    GtkWidget* menu = GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(button)));
    if (!tests::iterate_until([&] { return !menu || !gtk_widget_get_mapped(menu); }) || !tests::pointer_click(button))
      return nullptr;
    GtkWidget* item = nullptr;
    return tests::iterate_until([&] {
      item = tests::find_menu_item(GTK_WIDGET(page.gobj()), label);
      return item && gtk_widget_get_mapped(item);
    })
               ? item
               : nullptr;
  }
  static bool checked(GtkWidget* item) {
    gboolean active = false;
    g_object_get(item, "active", &active, nullptr);
    return active;
  }

  std::shared_ptr<vossa::contracts::database::IConnection> connection =
      vossa::supports::database::mysql::MySQLConnection::create();
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
};

// The level menu of a history page sets that page's level, with another history page in front,
// and shows the level the page reads at.
TEST_F(HistoryActionsGui, ALevelChosenInAPagesMenuReachesThatPage) {
  auto* first = open("History");
  auto* second = open("History");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(workspace->get_worksheet(), second);
  ASSERT_EQ(first->get_level(), 1);

  // The first page shown, as its tab brings it; the workspace's page in front stays the second.
  panel_widget_raise(first->panel_gobj());
  GtkWidget* debug = level_item(*first, "Level debug");
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(gtk_widget_is_sensitive(debug));
  ASSERT_TRUE(tests::pointer_click(debug));
  EXPECT_TRUE(tests::iterate_until([&] { return first->get_level() == 2; }));
  EXPECT_EQ(second->get_level(), 1);

  GtkWidget* shown = level_item(*first, "Level debug");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(checked(shown));
  gtk_popover_popdown(GTK_POPOVER(gtk_widget_get_ancestor(shown, GTK_TYPE_POPOVER)));
  panel_widget_raise(second->panel_gobj());
  GtkWidget* plain = level_item(*second, "Level plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(checked(plain));
}

}  // namespace
}  // namespace orvandel::interface::actions::history_actions_gui_test
