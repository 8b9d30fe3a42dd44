#include "tests/support/gui/pointer.hpp"

#include <cmath>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

// After gtkmm: Xlib's macros break its headers.
#include <gdk/x11/gdkx.h>

namespace orvandel::tests {

std::string press_at(Gtk::Widget& widget, double x, double y, unsigned button) {
  GtkWidget* raw = widget.gobj();
  GtkNative* native = gtk_widget_get_native(raw);
  if (!native || !gtk_widget_get_mapped(raw)) return "the widget is not on screen";
  GdkSurface* surface = gtk_native_get_surface(native);
  if (!GDK_IS_X11_SURFACE(surface)) return "the display is not an X display";
  double native_x = 0, native_y = 0, surface_x = 0, surface_y = 0;
  if (!gtk_widget_translate_coordinates(raw, GTK_WIDGET(native), x, y, &native_x, &native_y))
    return "the point is outside the widget's window";
  gtk_native_get_surface_transform(native, &surface_x, &surface_y);
  gdk_display_flush(gdk_surface_get_display(surface));
  // xdotool sends the events through the server's test extension, as a real device would.
  const std::string window = std::to_string(gdk_x11_surface_get_xid(surface));
  const std::string left = std::to_string(std::lround(native_x + surface_x));
  const std::string top = std::to_string(std::lround(native_y + surface_y));
  const std::string which = std::to_string(button);
  // No "--sync": it waits for a move that never comes when the pointer is already there, and the
  // server takes the move and the click in the order they are sent anyway.
  std::vector<const char*> argv = {"xdotool",   "mousemove", "--window",    window.c_str(), left.c_str(),
                                   top.c_str(), "click",     which.c_str(), nullptr};
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    &err, &status, &error)) {
    std::string why = std::string("xdotool did not start: ") + error->message;
    g_error_free(error);
    return why;
  }
  std::string why =
      g_spawn_check_wait_status(status, nullptr) ? "" : std::string("xdotool failed: ") + (err ? err : "");
  g_free(err);
  return why;
}

}  // namespace orvandel::tests
