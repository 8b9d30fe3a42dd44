#include "tests/support/gui/pointer.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include "tests/support/gui/keyboard.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests {

namespace {

// The point of `widget` at (`x`, `y`) on the X screen.
bool screen_point(GtkWidget* widget, double x, double y, int& screen_x, int& screen_y) {
  if (!gtk_widget_get_mapped(widget)) return false;
  GtkNative* native = gtk_widget_get_native(widget);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
  graphene_point_t in_native;
  const graphene_point_t point = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &point, &in_native)) return false;
  // Another widget of the window over the point (a popover, an overlay) would take the press.
  GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(native), in_native.x, in_native.y, GTK_PICK_DEFAULT);
  if (!picked || (picked != widget && !gtk_widget_is_ancestor(picked, widget))) return false;
  double shift_x = 0, shift_y = 0;
  gtk_native_get_surface_transform(native, &shift_x, &shift_y);
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                        &child);
  screen_x = root_x + static_cast<int>(std::lround(shift_x + in_native.x));
  screen_y = root_y + static_cast<int>(std::lround(shift_y + in_native.y));
  return true;
}

// A corner of the screen outside `window`; none when the window covers the screen.
std::optional<std::pair<int, int>> point_outside(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  Window child = 0;
  int left = 0, top = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  for (auto [x, y] : {std::pair{width - 1, height - 1}, {0, height - 1}, {width - 1, 0}, {0, 0}})
    if (x < left || x >= left + attributes.width || y < top || y >= top + attributes.height) return std::pair{x, y};
  return std::nullopt;
}

}  // namespace

bool pointer_click_at(GtkWidget* widget, double x, double y, unsigned button, int count) {
  int screen_x = 0, screen_y = 0;
  // A widget just shown gets its place with the next frame.
  if (!iterate_until([&] { return screen_point(widget, x, y, screen_x, screen_y); }, std::chrono::seconds(10)))
    return false;
  iterate_for(std::chrono::milliseconds(50));
  if (!screen_point(widget, x, y, screen_x, screen_y)) return false;
  GdkSurface* surface = gtk_native_get_surface(gtk_widget_get_native(widget));
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window window = gdk_x11_surface_get_xid(surface);
  const auto outside = point_outside(display, window);
  // Other programs' windows may lie on the same display (tests run side by side): the press goes
  // only once this window is the one under the pointer.
  bool ours = false;
  for (int attempt = 0; attempt < 50 && !ours; ++attempt) {
    XRaiseWindow(display, window);
    XSync(display, False);
    // The pointer comes in from outside the window, as a hand moves it there: after a menu closed
    // under the pointer, GTK passed on no press in the window until the pointer entered it again.
    if ((outside && !xdotool({"mousemove", std::to_string(outside->first), std::to_string(outside->second)})) ||
        !xdotool({"mousemove", std::to_string(screen_x), std::to_string(screen_y)}))
      return false;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, child_x = 0, child_y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &child_x, &child_y, &mask);
    ours = child == window;
    if (!ours) iterate_for(std::chrono::milliseconds(20));
  }
  if (!ours) return false;
  const bool clicked = xdotool({"click", "--repeat", std::to_string(count), "--delay", "80", std::to_string(button)});
  // The events reach GTK through the display's queue.
  iterate_for(std::chrono::milliseconds(150));
  return clicked;
}

bool pointer_click(GtkWidget* widget, unsigned button, int count) {
  // A widget just shown gets its size with the next frame: until then its middle is its corner.
  if (!iterate_until([&] { return gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0; },
                     std::chrono::seconds(10)))
    return false;
  return pointer_click_at(widget, gtk_widget_get_width(widget) / 2.0, gtk_widget_get_height(widget) / 2.0, button,
                          count);
}

}  // namespace orvandel::tests
