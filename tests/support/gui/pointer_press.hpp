#pragma once

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// Presses and releases the first pointer button at the centre of `widget` through the X server
// (xdotool), so that GTK picks the widget under the pointer and delivers the press as it does a
// user's; the caller then iterates the main loop until the effect shows. False when the widget is
// not shown in an X11 window or xdotool failed.
bool pointer_click(GtkWidget* widget);

}  // namespace orvandel::tests
