#pragma once

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// Clicks the primary button at the centre of `widget` through the display server (X11, as under
// Xvfb), as a person's pointer does: GTK receives the press and release from the display, picks
// the widget under the point and hands them to it. False, pressing nothing, when the widget is not
// on screen or another widget covers its centre. A test that uses it runs alone on its display
// (a *_focus_gui_test.cpp file): another test's window could lie over the point.
bool click_on_display(GtkWidget* widget);

}  // namespace orvandel::tests
