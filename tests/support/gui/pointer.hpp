#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace orvandel::tests {

// Presses and releases pointer button `button` at (x, y) of `widget` through the display server,
// as a hand on the mouse does: the server hands the events to the window on top at that place,
// and GTK picks the widget under the point and runs its gestures. The widget's window must be on
// top there, so a test that presses this way runs alone (a *_focus_gui_test.cpp file). Returns
// the empty text, or why nothing was pressed.
std::string press_at(Gtk::Widget& widget, double x, double y, unsigned button = 1);

}  // namespace orvandel::tests
