#pragma once

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// Waits until no revealer or stack in the window of `widget` is sliding (each revealer shows or
// hides what it was last told to, no stack is between two pages) and a frame has been painted
// after that: a picture or a press then finds the widgets where they stay. False when they still
// moved after ten seconds, or the window painted no frame.
bool animations_ended(GtkWidget* widget);

}  // namespace orvandel::tests
