#pragma once

#include <chrono>
#include <string>

#include <gtest/gtest.h>

typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class Widget;
}

namespace orvandel::tests {

// A test that drives real widgets on a display (Xvfb in scripts/test).
class GuiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Renders a realised widget to build/test-artifacts/<name>.png for a person to look at, once its
  // window has painted a frame after the call (what the test did is laid out and drawn).
  // Returns the path written, or an empty text when the widget could not be rendered.
  static std::string save_png(Gtk::Widget& widget, const std::string& name);
};

// Initialises GTK and libadwaita once per process; false when there is no display.
bool ensure_gtk();

// Saves the whole screen of the display to build/test-artifacts/<name>.png once every shown window
// has painted a frame after the call: popups and menus are surfaces of their own, which a widget's
// own picture leaves out. Returns the path written, or an empty text.
std::string save_screen_png(const std::string& name);

// Waits until the window of `widget` has laid out and painted a frame after the call: what was
// changed before it is then in place on screen. False when no frame came within `limit` (the
// window is not shown).
bool frame_painted(GtkWidget* widget, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Waits until `window` is mapped, has its size and has painted a frame: what is shown over it (a
// message box, a popover) takes its size and place from it. False when it never got there.
bool laid_out(GtkWidget* window);

}  // namespace orvandel::tests
