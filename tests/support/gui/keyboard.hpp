#pragma once

#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// Runs xdotool with `args` on the test's display and keeps the main loop going until it ends, so
// that what it sends reaches this process while it runs; false when it could not run or failed.
bool xdotool(const std::vector<std::string>& args);

// Gives the window of `widget` the display's keyboard, as a user's click on its title does; true
// once GTK says the window is active.
bool focus_window(GtkWidget* widget);
// Presses and releases the keys `keys` (xdotool's names joined by "+": "ctrl+q", "Return")
// through the display, to whatever has the keyboard focus.
bool press_keys(const std::string& keys);
// Types `text` a key at a time through the display, pausing between keys as a person does.
bool type_text(const std::string& text);

}  // namespace orvandel::tests
