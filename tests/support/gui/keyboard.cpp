#include "tests/support/gui/keyboard.hpp"

#include <chrono>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include "tests/support/main_loop.hpp"

namespace orvandel::tests {

bool xdotool(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"xdotool"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  GPid pid = 0;
  if (!g_spawn_async(
          nullptr, const_cast<gchar**>(argv.data()), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
          nullptr, nullptr, &pid, nullptr))
    return false;
  struct Outcome {
    int status = -1;
    bool ended = false;
  } outcome;
  g_child_watch_add(
      pid,
      +[](GPid child, gint status, gpointer data) {
        auto* result = static_cast<Outcome*>(data);
        result->status = status;
        result->ended = true;
        g_spawn_close_pid(child);
      },
      &outcome);
  // The watch is the last thing to touch `outcome`: wait for it even past the time limit.
  if (!iterate_until([&] { return outcome.ended; }, std::chrono::seconds(30)))
    iterate_until([&] { return outcome.ended; }, std::chrono::hours(1));
  return g_spawn_check_wait_status(outcome.status, nullptr) != FALSE;
}

bool focus_window(GtkWidget* widget) {
  GtkRoot* root = widget ? gtk_widget_get_root(widget) : nullptr;
  if (!root || !GTK_IS_WINDOW(root)) return false;
  GtkWindow* window = GTK_WINDOW(root);
  if (!iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); })) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
  // No window manager runs on the test display: the focus is set on the window itself.
  return xdotool({"windowfocus", "--sync", std::to_string(gdk_x11_surface_get_xid(surface))}) &&
         iterate_until([&] { return gtk_window_is_active(window); });
}

bool press_keys(const std::string& keys) {
  const bool sent = xdotool({"key", keys});
  // The events reach GTK through the display's queue.
  iterate_for(std::chrono::milliseconds(100));
  return sent;
}

bool type_text(const std::string& text) {
  // "--": a text that begins with "-" ("-1.5") is typed, not read as an option.
  const bool sent = xdotool({"type", "--delay", "60", "--", text});
  iterate_for(std::chrono::milliseconds(100));
  return sent;
}

}  // namespace orvandel::tests
