#pragma once

#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// Runs xdotool with `args` on the test's display and keeps the main loop going until it ends and
// GTK has taken every event it made (see take_display_events); false when it could not run or failed.
bool xdotool(const std::vector<std::string>& args);
// The same with the main loop held until xdotool has ended and its events are in this process's
// queue: no frame of GTK runs between what xdotool did on the display and GTK taking its events.
bool xdotool_loop_held(const std::vector<std::string>& args);

// Runs the main loop until GTK has handled every event the display sent this process so far, and
// what those events left ready to run (idle handlers). Once xdotool has ended, the X server has
// made its events: one round trip of this process's own connection puts them in its queue.
void take_display_events();

// Gives the window of `widget` the display's keyboard, as a user's click on its title does; true
// once GTK says the window is active.
bool focus_window(GtkWidget* widget);
// Presses and releases the keys `keys` (xdotool's names joined by "+": "ctrl+q", "Return")
// through the display, to whatever has the keyboard focus; the keys have been handled on return.
bool press_keys(const std::string& keys);
// Presses and releases each of `keys` (xdotool's names) in turn through the display, `delay_ms`
// apart, in one go, as a fast typist does; the keys have been handled on return. ("\n" typed with
// type_text is not the Return a keyboard's Enter gives: the editor took it for no Enter.)
bool press_keys_in_a_row(const std::vector<std::string>& keys, int delay_ms);
// Types `text` a key at a time through the display, pausing `delay_ms` between keys as a person
// does; the keys have been handled on return.
bool type_text(const std::string& text, int delay_ms = 60);

}  // namespace orvandel::tests
