// The connections page as a user reaches it, with presses through the display: the "+" menu, and
// a profile's tile.
#include <functional>

#include <gtkmm/gridview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "interface/workbench/connection_view.hpp"
#include "tests/interface/app/application_test_support.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"

namespace orvandel::interface::app::connections_menu_focus_gui_test {
namespace {

// While its menu is open the "+" button shows no tooltip over the menu's first item; closed, it has
// its tooltip again.
TEST_F(Application, TheAddMenusTooltipStaysOffItsOpenMenu) {
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    ASSERT_TRUE(tests::iterate_until([&] { return window->get_mapped(); }));
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window->gobj()), "workbench.tab_new", nullptr));
    auto& add = window->get_starter()->get_menu_button();
    ASSERT_TRUE(tests::iterate_until([&] { return add.get_mapped(); }));
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(window->gobj())));
    EXPECT_TRUE(add.get_has_tooltip());
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(add.gobj()))) << tests::last_press_trace();
    auto* menu = add.get_popover();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(tests::iterate_until([&] { return menu->get_mapped(); }));
    EXPECT_FALSE(add.get_has_tooltip());
    ASSERT_TRUE(tests::press_keys("Escape"));
    ASSERT_TRUE(tests::iterate_until([&] { return !menu->get_mapped(); }));
    EXPECT_TRUE(add.get_has_tooltip());
  });
  EXPECT_EQ(status, 0);
}

// A double press on a profile's tile opens it, also once the window has been resized and the tiles
// laid out again.
TEST_F(Application, ATilesDoublePressOpensItsProfileAfterAResize) {
  auto account = tests::test_server_account();
  if (!account) GTEST_SKIP() << tests::no_server_message;
  int status = run([&](TestApplication& app) {
    auto* window = app.get_workbench();
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta"}) saved_profile(title, *account);
    saved_profile("Tiled", *account);
    ASSERT_TRUE(tests::iterate_until([&] { return window->get_mapped(); }));
    auto& tiles = window->get_starter()->get_view_iconic();
    ASSERT_TRUE(tests::iterate_until([&] { return tiles.get_mapped(); }));
    const int width = window->get_width();
    window->set_default_size(width - 300, window->get_height() - 100);
    ASSERT_TRUE(tests::iterate_until([&] { return window->get_width() < width; }));
    window->set_default_size(width + 100, window->get_height() + 100);
    ASSERT_TRUE(tests::iterate_until([&] { return window->get_width() > width; }));
    // The tile's name under its icon.
    std::function<GtkWidget*(GtkWidget*)> tile_name = [&](GtkWidget* root) -> GtkWidget* {
      if (GTK_IS_INSCRIPTION(root) && gtk_inscription_get_text(GTK_INSCRIPTION(root)) == std::string("Tiled"))
        return root;
      for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = tile_name(child)) return found;
      return nullptr;
    };
    GtkWidget* name = nullptr;
    ASSERT_TRUE(tests::iterate_until([&] {
      name = tile_name(GTK_WIDGET(tiles.gobj()));
      return name && gtk_widget_get_mapped(name);
    }));
    ASSERT_TRUE(tests::pointer_click(name, 1, 2)) << tests::last_press_trace();
    ASSERT_TRUE(tests::iterate_until([&] { return window->get_workspaces().size() == 1; }, std::chrono::seconds(20)))
        << tests::last_press_trace();
    window->close();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvandel::interface::app::connections_menu_focus_gui_test
