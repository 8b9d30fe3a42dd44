/*
 * Finds the widget's centre, checks that a pick there hits it, and has a separate xdotool process
 * move the pointer and click, before the main loop runs to deliver the events.
 */
#include "tests/support/gui/display_pointer.hpp"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <vector>

#include <glibmm/spawn.h>

#include "tests/support/main_loop.hpp"

namespace orvandel::tests {

bool click_on_display(GtkWidget* widget) {
  GtkNative* native = widget ? gtk_widget_get_native(widget) : nullptr;
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface || !GDK_IS_X11_SURFACE(surface) || !gtk_widget_is_drawable(widget)) return false;
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &bounds)) return false;
  const double x = bounds.origin.x + bounds.size.width / 2, y = bounds.origin.y + bounds.size.height / 2;
  // A pick often returns a descendant, such as the label inside a button; that still counts as the
  // widget.
  GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(native), x, y, GTK_PICK_DEFAULT);
  if (!picked || (picked != widget && !gtk_widget_is_ancestor(picked, widget))) return false;
  // The surface may begin before the window's content (a client-side frame's shadow).
  double left = 0, top = 0;
  gtk_native_get_surface_transform(native, &left, &top);
  // xdotool takes whole pixels relative to the surface: an origin of 10, a width of 81 and a left
  // offset of 14 give 50.5 + 14 = 64.5, sent as 65.
  const std::vector<std::string> argv = {"xdotool",
                                         "mousemove",
                                         "--window",
                                         std::to_string(gdk_x11_surface_get_xid(surface)),
                                         "--sync",
                                         std::to_string(std::lround(x + left)),
                                         std::to_string(std::lround(y + top)),
                                         "click",
                                         "1"};
  int status = 0;
  try {
    // Blocks the main loop until xdotool exits; Glib::Error means it could not be started, for
    // instance because it is not on the PATH.
    Glib::spawn_sync("", argv, Glib::SpawnFlags::SEARCH_PATH, {}, nullptr, nullptr, &status);
  } catch (const Glib::Error&) {
    return false;
  }
  // What the display sends reaches the widgets as the main loop runs.
  iterate_for(std::chrono::milliseconds(50));
  return status == 0;
}

}  // namespace orvandel::tests
