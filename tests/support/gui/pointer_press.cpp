/*
 * Clicks button 1 at the middle of a mapped widget by running xdotool on its X11 window and
 * blocking until that process ends.
 */
#include "tests/support/gui/pointer_press.hpp"

#include <string>
#include <vector>

#include <gdk/x11/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>

namespace orvandel::tests {

// True means only that xdotool exited with 0: the main loop does not turn while it runs, so the
// caller must turn it before GTK handles the click.
bool pointer_click(GtkWidget* widget) {
  if (!widget || !gtk_widget_get_mapped(widget)) return false;
  GtkNative* native = gtk_widget_get_native(widget);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
  // A pending layout would put the widget elsewhere than the pointer goes.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  const graphene_point_t centre = GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(widget)) / 2.0f,
                                                      static_cast<float>(gtk_widget_get_height(widget)) / 2.0f);
  graphene_point_t in_native;
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &centre, &in_native)) return false;
  // xdotool counts from the X window's corner, GTK's layout from this shift inside it: a middle at
  // 50,35 with a shift of 14,12 goes to 64,47.
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  const std::vector<std::string> words = {"xdotool",
                                          "mousemove",
                                          "--window",
                                          std::to_string(gdk_x11_surface_get_xid(surface)),
                                          std::to_string(static_cast<int>(in_native.x + dx)),
                                          std::to_string(static_cast<int>(in_native.y + dy)),
                                          "click",
                                          "1"};
  std::vector<char*> argv;
  // These pointers borrow from `words`, which must stay unchanged until the spawn returns.
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                                &status, &error);
  if (error) {
    g_warning("xdotool did not run: %s", error->message);
    g_error_free(error);
  }
  // `status` is still 0 when nothing started, so `ran` has to be asked first.
  return ran && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace orvandel::tests
