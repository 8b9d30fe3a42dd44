#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// Presses and releases pointer `button` `count` times at the middle of `widget` through the X
// server (xdotool), so that GTK picks the widget under the point and its gestures see a user's
// press; the main loop runs until the events are delivered. False when the widget is not shown on
// an X11 window, another widget covers the point, or the press could not be sent.
bool pointer_click(GtkWidget* widget, unsigned button = 1, int count = 1);
// The same at (`x`, `y`) in the widget's own coordinates.
bool pointer_click_at(GtkWidget* widget, double x, double y, unsigned button = 1, int count = 1);
// What the last press went through on its way (its window's pointer events, the gestures of the
// widget and its ancestors), for the message of a test whose press did nothing.
const std::string& last_press_trace();

}  // namespace orvandel::tests
