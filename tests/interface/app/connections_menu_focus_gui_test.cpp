// The connections page's "+" menu as a user opens it, with a press through the display.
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

}  // namespace
}  // namespace orvandel::interface::app::connections_menu_focus_gui_test
