#include "tests/support/gui/gui_fixture.hpp"

#include <chrono>
#include <string>

#include <adwaita.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/widget.h>

#include "interface/dialogs/handler_failures.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests {

namespace {

// A critical from our own libraries is a failed precondition or assertion: it fails the test that
// caused it, as fatal criticals do in GNOME's own suites. The toolkit's own stay mere log lines.
void fail_on_critical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  g_log_default_handler(domain, level, message, nullptr);
  ADD_FAILURE() << (domain ? domain : "") << "-CRITICAL: " << (message ? message : "");
}

void watch_our_criticals() {
  for (const char* domain : {"zerith", "vossa", "marnel", "qandro"})
    g_log_set_handler(domain,
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                      fail_on_critical, nullptr);
}

bool any_window_active() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    const bool active = gtk_window_is_active(window);
    g_object_unref(window);
    if (active) return true;
  }
  return false;
}

// No window manager runs on the test display. When a window shown over another goes away (a
// message box answered), the X focus reverts to the root: its owner stays inactive and the keys
// that follow reach it only while the pointer is over it. A window manager gives the focus back
// to the owner; so does this.
void give_focus_back_to_owner(GtkWidget* widget, gpointer) {
  GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(widget));
  if (!owner || !gtk_widget_get_mapped(GTK_WIDGET(owner))) return;
  // A box closed before its focus arrived leaves no window active either.
  if (!gtk_window_is_active(GTK_WINDOW(widget)) && any_window_active()) return;
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(owner)))
    gdk_toplevel_focus(GDK_TOPLEVEL(surface), GDK_CURRENT_TIME);
}

void watch_windows_going_away() {
  g_signal_connect(gtk_window_get_toplevels(), "items-changed",
                   G_CALLBACK(+[](GListModel* toplevels, guint position, guint, guint added, gpointer) {
                     for (guint i = position; i < position + added; ++i) {
                       auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
                       g_signal_connect(window, "unmap", G_CALLBACK(give_focus_back_to_owner), nullptr);
                       g_object_unref(window);
                     }
                   }),
                   nullptr);
}

}  // namespace

bool ensure_gtk() {
  static const bool ready = [] {
    watch_our_criticals();
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    // A display under heavy load can refuse a connection for a moment. Only the first
    // gtk_init_check tries to open it, so later attempts open it themselves.
    gtk_init_check();
    for (int attempt = 0; attempt < 50 && !gdk_display_get_default(); ++attempt) {
      g_usleep(100000);
      if (GdkDisplay* display = gdk_display_open(nullptr))
        gdk_display_manager_set_default_display(gdk_display_manager_get(), display);
    }
    if (!gdk_display_get_default()) return false;
    watch_windows_going_away();
    interface::helpers::ensure_widget_types();
    // As in the program: a handler's exception fails the test that caused it, not the whole run.
    interface::dialogs::report_handler_failures();
    return true;
  }();
  return ready;
}

bool frame_painted(GtkWidget* widget, std::chrono::milliseconds limit) {
  GdkFrameClock* clock = widget ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (!clock) return false;
  int frames = 0;
  const gulong handler =
      g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &frames);
  gtk_widget_queue_draw(GTK_WIDGET(gtk_widget_get_native(widget)));
  const bool done = iterate_until([&] { return frames > 0; }, limit);
  g_signal_handler_disconnect(clock, handler);
  return done;
}

bool laid_out(GtkWidget* window) {
  return window && iterate_until([&] {
           return gtk_widget_get_mapped(window) && gtk_widget_get_width(window) > 0 &&
                  gtk_widget_get_height(window) > 0;
         }) &&
         frame_painted(window);
}

void GuiTest::SetUp() { ASSERT_TRUE(ensure_gtk()) << "No display: GUI tests need DISPLAY (scripts/test starts Xvfb)."; }

void GuiTest::TearDown() {
  // Let pending destroys and idle handlers run before the next test.
  settle();
}

namespace {

std::string render_png(Gtk::Widget& widget, const std::string& name) {
  auto* native = gtk_widget_get_native(widget.gobj());
  if (!native) return {};
  auto* renderer = gtk_native_get_renderer(native);
  if (!renderer) return {};
  GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
  double width = gdk_paintable_get_intrinsic_width(paintable);
  double height = gdk_paintable_get_intrinsic_height(paintable);
  std::string path;
  if (width > 0 && height > 0) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (node) {
      GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
      std::string dir = std::string(ORVANDEL_BINARY_DIR) + "/test-artifacts";
      g_mkdir_with_parents(dir.c_str(), 0755);
      path = dir + "/" + name + ".png";
      if (!gdk_texture_save_to_png(texture, path.c_str())) path.clear();
      g_object_unref(texture);
      gsk_render_node_unref(node);
    }
  }
  g_object_unref(paintable);
  return path;
}

}  // namespace

std::string save_screen_png(const std::string& name) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
    if (gtk_widget_get_mapped(window)) frame_painted(window);
    g_object_unref(window);
  }
  const std::string folder = std::string(ORVANDEL_BINARY_DIR) + "/test-artifacts";
  g_mkdir_with_parents(folder.c_str(), 0755);
  const std::string path = folder + "/" + name + ".png";
  const gchar* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
  gint status = 0;
  const bool saved = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  nullptr, nullptr, &status, nullptr) &&
                     g_spawn_check_wait_status(status, nullptr);
  return saved ? path : std::string();
}

std::string GuiTest::save_png(Gtk::Widget& widget, const std::string& name) {
  // On a busy machine a window just shown may not be laid out or drawn yet: nothing to render.
  frame_painted(widget.gobj());
  std::string path;
  iterate_until([&] { return !(path = render_png(widget, name)).empty(); }, std::chrono::seconds(5));
  return path;
}

}  // namespace orvandel::tests
