#include "tests/support/gui/keyboard.hpp"

#include <cerrno>
#include <chrono>

#include <sys/wait.h>

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include "tests/support/gui/loop_gaps.hpp"
#include "tests/support/gui/stall_watch.hpp"
#include "tests/support/main_loop.hpp"

// Last: the X headers define macros that the C++ headers above must not see.
#include <gdk/x11/gdkx.h>

namespace orvandel::tests {

namespace {

bool spawn_xdotool(const std::vector<std::string>& args, GPid& pid) {
  std::vector<const char*> argv{"xdotool"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  LoopHeld held;
  // Descriptors left open let GLib spawn without a fork: a fork copies the test's page tables and
  // makes its next writes fault, a pause of the main loop that a test of the program's own pauses
  // would count.
  return g_spawn_async(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
                       nullptr, nullptr, &pid, nullptr) != FALSE;
}

}  // namespace

bool xdotool(const std::vector<std::string>& args) {
  GPid pid = 0;
  if (!spawn_xdotool(args, pid)) return false;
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
  take_display_events();
  return g_spawn_check_wait_status(outcome.status, nullptr) != FALSE;
}

bool xdotool_loop_held(const std::vector<std::string>& args) {
  GPid pid = 0;
  if (!spawn_xdotool(args, pid)) return false;
  int status = -1;
  {
    LoopHeld held;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  g_spawn_close_pid(pid);
  // Its first round trip brings what xdotool made into the connection's queue before the loop runs
  // again, where GTK takes it before it starts another frame.
  take_display_events();
  return g_spawn_check_wait_status(status, nullptr) != FALSE;
}

void take_display_events() {
  GdkDisplay* display = gdk_display_get_default();
  auto context = Glib::MainContext::get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    settle();
    return;
  }
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  {
    LoopHeld held;
    XSync(xdisplay, False);
  }
  // Nothing left in the connection's queue and nothing ready in the main loop. The limit only
  // stops a loop that is never idle (an animation), whose events have long been handled by then.
  iterate_until([&] { return XPending(xdisplay) == 0 && !context->pending(); }, std::chrono::seconds(2));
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
  StallWatch watch("key \"" + keys + "\" to " + focus_described());
  return xdotool({"key", keys});
}

bool press_keys_in_a_row(const std::vector<std::string>& keys, int delay_ms) {
  std::string named;
  for (const auto& key : keys) named += (named.empty() ? "" : " ") + key;
  StallWatch watch("keys \"" + named + "\" to " + focus_described());
  std::vector<std::string> args{"key", "--delay", std::to_string(delay_ms)};
  args.insert(args.end(), keys.begin(), keys.end());
  return xdotool(args);
}

bool type_text(const std::string& text, int delay_ms) {
  StallWatch watch("typing \"" + text + "\" to " + focus_described());
  // "--": a text that begins with "-" ("-1.5") is typed, not read as an option.
  return xdotool({"type", "--delay", std::to_string(delay_ms), "--", text});
}

}  // namespace orvandel::tests
