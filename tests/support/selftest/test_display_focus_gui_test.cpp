// The displays scripts/test starts: a key held down comes once, however late its release (a loaded
// machine delays xdotool and the server), as a quick press of a hand does.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests::test_display_focus_gui_test {
namespace {

class TestDisplay : public GuiTest {};

TEST_F(TestDisplay, AKeyHeldPastTheRepeatDelayComesOnce) {
  auto window = std::make_unique<Gtk::Window>();
  window->set_default_size(200, 100);
  int presses = 0;
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [&](guint keyval, guint, Gdk::ModifierType) {
        presses += keyval == GDK_KEY_a;
        return true;
      },
      false);
  window->add_controller(keys);
  window->present();
  ASSERT_TRUE(laid_out(GTK_WIDGET(window->gobj())));
  ASSERT_TRUE(focus_window(GTK_WIDGET(window->gobj())));
  ASSERT_TRUE(xdotool({"keydown", "a"}));
  // Well past the server's usual repeat delay of 660 ms.
  iterate_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(xdotool({"keyup", "a"}));
  EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace orvandel::tests::test_display_focus_gui_test
