/*
 * Walks a window's widget tree again and again while the main loop runs, until no revealer or
 * stack is in transition, and only then waits for a painted frame.
 */
#include "tests/support/gui/animations.hpp"

#include <gtk/gtk.h>

#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests {

namespace {

bool at_rest(GtkWidget* widget) {
  // The target flips as soon as it is set, the revealed state only when the slide ends, so they
  // differ in between.
  if (GTK_IS_REVEALER(widget) &&
      gtk_revealer_get_reveal_child(GTK_REVEALER(widget)) != gtk_revealer_get_child_revealed(GTK_REVEALER(widget)))
    return false;
  if (GTK_IS_STACK(widget) && gtk_stack_get_transition_running(GTK_STACK(widget))) return false;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (!at_rest(child)) return false;
  return true;
}

}  // namespace

bool animations_ended(GtkWidget* widget) {
  if (!widget) return false;
  GtkWidget* window = GTK_WIDGET(gtk_widget_get_native(widget));
  if (!window) return false;
  return iterate_until([&] { return at_rest(window); }) && frame_painted(window);
}

}  // namespace orvandel::tests
