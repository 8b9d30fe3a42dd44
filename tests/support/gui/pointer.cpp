#include "tests/support/gui/pointer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/loop_gaps.hpp"
#include "tests/support/gui/stall_watch.hpp"
#include "tests/support/main_loop.hpp"

// Last: the X headers define macros that the C++ headers above must not see.
#include <gdk/x11/gdkx.h>

namespace orvandel::tests {

namespace {

// Why the last press could not be sent, for the test's output.
void refused(GtkWidget* widget, const std::string& why) {
  g_printerr("pointer press on %s refused: %s\n", G_IS_OBJECT(widget) ? G_OBJECT_TYPE_NAME(widget) : "a widget gone",
             why.c_str());
}

// The widgets from `picked` up to `native`, as " Type#name Type ...": what took a press there.
std::string widgets_from(GtkWidget* picked, GtkWidget* native) {
  if (!picked) return " nothing";
  std::string chain;
  for (GtkWidget* above = picked; above && above != native; above = gtk_widget_get_parent(above))
    chain += std::string(" ") + G_OBJECT_TYPE_NAME(above) +
             (gtk_widget_get_name(above) ? std::string("#") + gtk_widget_get_name(above) : "");
  return chain;
}

// The point of `widget` at (`x`, `y`) on the X screen; `why` says what stood in the way.
bool screen_point(GtkWidget* widget, double x, double y, int& screen_x, int& screen_y, std::string& why) {
  if (!gtk_widget_get_mapped(widget)) return why = "not mapped", false;
  if (x < 0 || y < 0 || x >= gtk_widget_get_width(widget) || y >= gtk_widget_get_height(widget))
    return why = "the point lies outside it", false;
  GtkNative* native = gtk_widget_get_native(widget);
  GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return why = "no X11 window", false;
  graphene_point_t in_native;
  const graphene_point_t point = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &point, &in_native)) return why = "no place", false;
  // Another widget of the window over the point (a popover, an overlay) would take the press.
  GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(native), in_native.x, in_native.y, GTK_PICK_DEFAULT);
  if (!picked || (picked != widget && !gtk_widget_is_ancestor(picked, widget))) {
    why = "covered by" + widgets_from(picked, GTK_WIDGET(native));
    return false;
  }
  double shift_x = 0, shift_y = 0;
  gtk_native_get_surface_transform(native, &shift_x, &shift_y);
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  Window child = 0;
  int root_x = 0, root_y = 0;
  LoopHeld held;
  XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                        &child);
  screen_x = root_x + static_cast<int>(std::lround(shift_x + in_native.x));
  screen_y = root_y + static_cast<int>(std::lround(shift_y + in_native.y));
  return true;
}

// A corner of the screen outside `window`; none when the window covers the screen.
std::optional<std::pair<int, int>> point_outside(Display* display, Window window) {
  LoopHeld held;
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

namespace {

// Holds a widget for the time of a press: one the page drops meanwhile stays something to ask, and
// says it is no longer shown.
struct Held {
  explicit Held(GtkWidget* held) : widget(GTK_WIDGET(g_object_ref(held))) {}
  ~Held() { g_object_unref(widget); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  GtkWidget* widget;
};

// What the last press went through: the window's pointer events and the gestures of the widget and
// its ancestors, for a test whose press did not do what it expected.
std::string press_trace;

// Watches the widget's window for the time of a press and tells where GTK gave the press when that
// was not the widget: a press that did not do what the test expected then says where it went.
class PressWitness {
public:
  explicit PressWitness(GtkWidget* widget)
      : m_widget(widget),
        m_native(GTK_WIDGET(g_object_ref(gtk_widget_get_native(widget)))),
        m_controller(GTK_EVENT_CONTROLLER(g_object_ref(gtk_event_controller_legacy_new()))),
        m_start(std::chrono::steady_clock::now()) {
    gtk_event_controller_set_propagation_phase(m_controller, GTK_PHASE_CAPTURE);
    g_signal_connect(m_controller, "event", G_CALLBACK(on_event), this);
    gtk_widget_add_controller(m_native, m_controller);
    for (GtkWidget* above = widget; above; above = gtk_widget_get_parent(above)) {
      GListModel* controllers = gtk_widget_observe_controllers(above);
      for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_GESTURE(controller)) watch(controller);
        g_object_unref(controller);
      }
      g_object_unref(controllers);
      if (above == m_native) break;
    }
    // A press the window does not see may have gone to another of the program's windows.
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
      auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
      if (window != m_native) {
        auto* elsewhere = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(elsewhere, GTK_PHASE_CAPTURE);
        g_signal_connect(elsewhere, "event", G_CALLBACK(on_event_elsewhere), this);
        gtk_widget_add_controller(window, elsewhere);
        m_elsewhere.emplace_back(window, GTK_EVENT_CONTROLLER(g_object_ref(elsewhere)));
      } else {
        g_object_unref(window);
      }
    }
  }
  ~PressWitness() {
    // The press may have closed the window, which then let go of its controllers.
    if (gtk_event_controller_get_widget(m_controller) == m_native) gtk_widget_remove_controller(m_native, m_controller);
    g_signal_handlers_disconnect_by_data(m_controller, this);
    g_object_unref(m_controller);
    for (GObject* gesture : m_gestures) {
      g_signal_handlers_disconnect_by_data(gesture, this);
      g_object_unref(gesture);
    }
    g_object_unref(m_native);
    for (auto [window, elsewhere] : m_elsewhere) {
      if (gtk_event_controller_get_widget(elsewhere) == window) gtk_widget_remove_controller(window, elsewhere);
      g_signal_handlers_disconnect_by_data(elsewhere, this);
      g_object_unref(elsewhere);
      g_object_unref(window);
    }
    press_trace = m_trace;
  }
  PressWitness(const PressWitness&) = delete;
  PressWitness& operator=(const PressWitness&) = delete;

  // The presses the window saw, and the most a click gesture on the way counted together.
  int presses() const { return m_presses; }
  int most_counted() const { return m_most_counted; }

  void tell() const {
    if (!m_pressed)
      g_printerr("pointer press on %s: its window saw no press (a grab may have taken it):%s\n",
                 G_OBJECT_TYPE_NAME(m_widget), m_trace.c_str());
    else if (!m_inside)
      g_printerr("pointer press on %s: GTK gave it to%s:%s\n", G_OBJECT_TYPE_NAME(m_widget), m_taker.c_str(),
                 m_trace.c_str());
  }
  void note(const std::string& what) {
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    m_trace += " [" + std::to_string(since.count()) + " ms] " + what + ";";
  }

private:
  static std::string named(GObject* gesture) {
    GtkWidget* owner = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    return std::string(G_OBJECT_TYPE_NAME(gesture)) + "@" + (owner ? G_OBJECT_TYPE_NAME(owner) : "none") + " ";
  }
  void watch(GObject* gesture) {
    m_gestures.push_back(G_OBJECT(g_object_ref(gesture)));
    auto sequence = +[](GObject* gesture, GdkEventSequence*, PressWitness* self) {
      self->note(named(gesture) + g_signal_name(g_signal_get_invocation_hint(gesture)->signal_id));
    };
    for (const char* name : {"begin", "end", "cancel"}) g_signal_connect(gesture, name, G_CALLBACK(sequence), this);
    g_signal_connect(
        gesture, "sequence-state-changed",
        G_CALLBACK(+[](GObject* gesture, GdkEventSequence*, GtkEventSequenceState state, PressWitness* self) {
          self->note(named(gesture) + (state == GTK_EVENT_SEQUENCE_CLAIMED  ? "claimed"
                                       : state == GTK_EVENT_SEQUENCE_DENIED ? "denied"
                                                                            : "unclaimed"));
        }),
        this);
    if (!GTK_IS_GESTURE_CLICK(gesture)) return;
    auto count = +[](GObject* gesture, int presses, double, double, PressWitness* self) {
      self->note(named(gesture) + g_signal_name(g_signal_get_invocation_hint(gesture)->signal_id) + " " +
                 std::to_string(presses));
      self->m_most_counted = std::max(self->m_most_counted, presses);
    };
    for (const char* name : {"pressed", "released"}) g_signal_connect(gesture, name, G_CALLBACK(count), this);
    g_signal_connect(gesture, "stopped",
                     G_CALLBACK(+[](GObject* gesture, PressWitness* self) { self->note(named(gesture) + "stopped"); }),
                     this);
    g_signal_connect(gesture, "unpaired-release",
                     G_CALLBACK(+[](GObject* gesture, double, double, guint, GdkEventSequence*, PressWitness* self) {
                       self->note(named(gesture) + "unpaired-release");
                     }),
                     this);
  }
  static gboolean on_event(GtkEventControllerLegacy*, GdkEvent* event, PressWitness* self) {
    const auto type = gdk_event_get_event_type(event);
    const char* kind = type == GDK_BUTTON_PRESS     ? "press"
                       : type == GDK_BUTTON_RELEASE ? "release"
                       : type == GDK_MOTION_NOTIFY  ? "motion"
                       : type == GDK_ENTER_NOTIFY   ? "enter"
                       : type == GDK_LEAVE_NOTIFY   ? "leave"
                       : type == GDK_GRAB_BROKEN    ? "grab broken"
                                                    : nullptr;
    if (kind) {
      double x = 0, y = 0;
      gdk_event_get_position(event, &x, &y);
      char state[16];
      g_snprintf(state, sizeof state, "%x", static_cast<unsigned>(gdk_event_get_modifier_state(event)));
      self->note(std::string(kind) + " at " + std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)) +
                 " state " + state);
    }
    if (type == GDK_BUTTON_PRESS) ++self->m_presses;
    if (type != GDK_BUTTON_PRESS || self->m_pressed) return FALSE;
    self->m_pressed = true;
    double x = 0, y = 0, shift_x = 0, shift_y = 0;
    gdk_event_get_position(event, &x, &y);
    gtk_native_get_surface_transform(GTK_NATIVE(self->m_native), &shift_x, &shift_y);
    GtkWidget* picked = gtk_widget_pick(self->m_native, x - shift_x, y - shift_y, GTK_PICK_DEFAULT);
    self->m_inside = picked && (picked == self->m_widget || gtk_widget_is_ancestor(picked, self->m_widget));
    self->m_taker = widgets_from(picked, self->m_native);
    return FALSE;
  }

  static gboolean on_event_elsewhere(GtkEventController* controller, GdkEvent* event, PressWitness* self) {
    const auto type = gdk_event_get_event_type(event);
    if (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE || type == GDK_GRAB_BROKEN) {
      double x = 0, y = 0;
      gdk_event_get_position(event, &x, &y);
      self->note(std::string(type == GDK_BUTTON_PRESS     ? "press"
                             : type == GDK_BUTTON_RELEASE ? "release"
                                                          : "grab broken") +
                 " in another window, " + G_OBJECT_TYPE_NAME(gtk_event_controller_get_widget(controller)) + ", at " +
                 std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)));
    }
    return FALSE;
  }

  GtkWidget* m_widget;
  GtkWidget* m_native;
  std::vector<std::pair<GtkWidget*, GtkEventController*>> m_elsewhere;
  GtkEventController* m_controller;
  std::chrono::steady_clock::time_point m_start;
  std::vector<GObject*> m_gestures;
  std::string m_trace;
  bool m_pressed = false;
  int m_presses = 0;
  int m_most_counted = 0;
  bool m_inside = false;
  std::string m_taker;
};

// Where and when the recent presses went. GTK counts a click as the second of a double click when
// the widget's gesture saw the one before at the same place within the double-click time, whatever
// was pressed elsewhere meanwhile: a press on another widget (a Save button) never reaches the
// first widget's gesture, so it does not start the count again there.
struct Press {
  std::chrono::steady_clock::time_point when;
  int x = 0, y = 0;
  unsigned button = 0;
};
std::vector<Press> recent_presses;

// Waits until a press at (`x`, `y`) can no longer join one before it into a double click, which a
// hand pressing twice at that place with other work between does not make.
void apart_from_recent_presses(GtkWidget* widget, int x, int y, unsigned button) {
  int time = 400, distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance", &distance,
               nullptr);
  const auto span = std::chrono::milliseconds(time + 50);
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(recent_presses, [&](const Press& press) { return press.when + span <= now; });
  auto apart = now;
  for (const auto& press : recent_presses)
    if (press.button == button && std::abs(x - press.x) <= distance && std::abs(y - press.y) <= distance)
      apart = std::max(apart, press.when + span);
  iterate_until([&] { return std::chrono::steady_clock::now() >= apart; }, span + std::chrono::milliseconds(50));
}

// The window of the last pointer motion GTK handled (none after the pointer left a window), while
// it lives. GTK gives a press to what lay under that one, whichever window the press comes in.
class LastMotion {
public:
  LastMotion()
      : m_signal(g_signal_lookup("event", GDK_TYPE_SURFACE)),
        m_hook(g_signal_add_emission_hook(m_signal, 0, on_event, this, nullptr)) {}
  ~LastMotion() { g_signal_remove_emission_hook(m_signal, m_hook); }
  LastMotion(const LastMotion&) = delete;
  LastMotion& operator=(const LastMotion&) = delete;

  GdkSurface* surface() const { return m_surface; }

private:
  static gboolean on_event(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    const auto type = gdk_event_get_event_type(static_cast<GdkEvent*>(g_value_peek_pointer(&values[1])));
    auto& last = static_cast<LastMotion*>(data)->m_surface;
    if (type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY) last = GDK_SURFACE(g_value_get_object(&values[0]));
    else if (type == GDK_LEAVE_NOTIFY) last = nullptr;
    return TRUE;
  }

  guint m_signal;
  gulong m_hook;
  GdkSurface* m_surface = nullptr;
};

// Takes every shown window of the program through the first phase of a frame, where GTK hands on
// the pointer's events and the motions it makes up.
void frames_flushed() {
  std::vector<GdkFrameClock*> clocks;
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
    GdkSurface* surface = gtk_widget_get_mapped(window) ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    GdkFrameClock* clock = surface ? gdk_surface_get_frame_clock(surface) : nullptr;
    if (clock && std::find(clocks.begin(), clocks.end(), clock) == clocks.end())
      clocks.push_back(GDK_FRAME_CLOCK(g_object_ref(clock)));
    g_object_unref(window);
  }
  // Connected after the windows' own handlers, so it runs once they have handed the events on.
  std::size_t flushed = 0;
  std::vector<gulong> handlers;
  for (GdkFrameClock* clock : clocks) {
    handlers.push_back(
        g_signal_connect_swapped(clock, "flush-events", G_CALLBACK(+[](std::size_t* count) { ++*count; }), &flushed));
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
  }
  iterate_until([&] { return flushed >= clocks.size(); }, std::chrono::seconds(2));
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    g_signal_handler_disconnect(clocks[i], handlers[i]);
    g_object_unref(clocks[i]);
  }
  take_display_events();
}

// One try of the press; false with `why` set when it was not sent, `retry` when the widget moved
// meanwhile and another try may do.
bool press_once(GtkWidget* widget, double x, double y, unsigned button, int count, std::string& why, bool& retry) {
  retry = false;
  int screen_x = 0, screen_y = 0;
  // A widget just shown gets its place with the next frame, and has it once a frame painted after
  // it leaves it where it was.
  int settled_x = -1, settled_y = -1;
  if (!iterate_until(
          [&] {
            if (!screen_point(widget, x, y, screen_x, screen_y, why)) return false;
            if (screen_x == settled_x && screen_y == settled_y) return true;
            settled_x = screen_x;
            settled_y = screen_y;
            why = "its place keeps moving";
            frame_painted(widget);
            return false;
          },
          std::chrono::seconds(10)))
    return false;
  GdkSurface* surface = gtk_native_get_surface(gtk_widget_get_native(widget));
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window window = gdk_x11_surface_get_xid(surface);
  const auto outside = point_outside(display, window);
  // Other programs' windows may lie on the same display (tests run side by side): the press goes
  // only once this window is the one under the pointer.
  // A window just shown or grown gets its size on the display with a frame of its own: until then
  // what lies past its old size is another window's.
  LastMotion last_motion;
  bool ours = false;
  Window under = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ours && std::chrono::steady_clock::now() < deadline) {
    {
      LoopHeld held;
      XRaiseWindow(display, window);
      XSync(display, False);
    }
    // The pointer comes in from outside the window, as a hand moves it there: after a menu closed
    // under the pointer, GTK passed on no press in the window until the pointer entered it again.
    if ((outside && !xdotool({"mousemove", std::to_string(outside->first), std::to_string(outside->second)})) ||
        !xdotool({"mousemove", std::to_string(screen_x), std::to_string(screen_y)}))
      return why = "xdotool could not move the pointer", false;
    Window root = 0;
    int root_x = 0, root_y = 0, child_x = 0, child_y = 0;
    unsigned mask = 0;
    {
      LoopHeld held;
      XQueryPointer(display, DefaultRootWindow(display), &root, &under, &root_x, &root_y, &child_x, &child_y, &mask);
    }
    ours = under == window;
    if (!ours) frame_painted(widget);
  }
  if (!ours) {
    XWindowAttributes own{}, other{};
    XGetWindowAttributes(display, window, &own);
    if (under) XGetWindowAttributes(display, under, &other);
    why = "window " + std::to_string(under) + " (" + std::to_string(other.x) + "," + std::to_string(other.y) + " " +
          std::to_string(other.width) + "x" + std::to_string(other.height) + ") is under the pointer at " +
          std::to_string(screen_x) + "," + std::to_string(screen_y) + ", not " + std::to_string(window) + " (" +
          std::to_string(own.x) + "," + std::to_string(own.y) + " " + std::to_string(own.width) + "x" +
          std::to_string(own.height) + (own.map_state == IsViewable ? "" : ", not viewable") + "; GTK has it " +
          std::to_string(gdk_surface_get_width(surface)) + "x" + std::to_string(gdk_surface_get_height(surface)) +
          ", laid out " + std::to_string(gtk_widget_get_width(GTK_WIDGET(gtk_widget_get_native(widget)))) + "x" +
          std::to_string(gtk_widget_get_height(GTK_WIDGET(gtk_widget_get_native(widget)))) + ")";
    return false;
  }
  // What the pointer's coming did (a list scrolled, a row grew) may have moved the widget.
  int now_x = 0, now_y = 0;
  if (!screen_point(widget, x, y, now_x, now_y, why)) return retry = true, false;
  if (now_x != screen_x || now_y != screen_y) return why = "it moved as the pointer came", retry = true, false;
  apart_from_recent_presses(widget, screen_x, screen_y, button);
  // When a window lays itself out, GTK makes up a motion at the pointer's place, at the start of its
  // next frame, for the window the pointer was last in; made up after the pointer went on into a
  // window above it (a popover), it points GTK at what lies beneath, where a press that came at
  // once went. A window that goes on laying itself out (an animation) makes up more. A hand's own
  // motions go on in the window it comes to rest on: here the pointer moves a little within the
  // widget, a few frames apart, until the last motion GTK handled is in its window.
  for (int nudge = 0;; ++nudge) {
    frames_flushed();
    frames_flushed();
    if (last_motion.surface() == surface) break;
    if (nudge == 8) return why = "the last pointer motion GTK handled stays in another window", false;
    const int aside = screen_x > 0 ? screen_x - 1 : screen_x + 1;
    if (!xdotool({"mousemove", std::to_string(aside), std::to_string(screen_y)}) ||
        !xdotool({"mousemove", std::to_string(screen_x), std::to_string(screen_y)}))
      return why = "xdotool could not move the pointer", false;
  }
  PressWitness witness(widget);
  // At the start of a frame GTK makes up a motion with the button state the X server has then.
  // Were the button let go on the display before GTK took the release, that motion without the
  // button would end the press and no click would come (nor the double click it began). A hand
  // holds the button while the program takes the press; the release goes with the main loop held,
  // so GTK takes it before its next frame. The presses after the first go with the loop held too:
  // GTK's double-click time runs on its main loop.
  for (int press = 1; press <= count; ++press) {
    if (!(press == 1 ? xdotool({"mousedown", std::to_string(button)})
                     : xdotool_loop_held({"mousedown", std::to_string(button)})))
      return why = "xdotool could not press", false;
    witness.note("pressed on the display");
    iterate_until([&] { return witness.presses() >= press; }, std::chrono::seconds(5));
    witness.note("releasing");
    if (!xdotool_loop_held({"mouseup", std::to_string(button)})) return why = "xdotool could not release", false;
    witness.note("released and taken");
  }
  recent_presses.push_back({std::chrono::steady_clock::now(), screen_x, screen_y, button});
  witness.tell();
  // A double click GTK took for presses apart (the machine stalled between them) is made again once
  // the presses can no longer join it, as a hand would.
  if (count > 1 && witness.most_counted() > 0 && witness.most_counted() < count)
    return why = "GTK counted the presses apart", retry = true, false;
  // A widget's click gesture forgets its last press on a timer of the main loop; on a loaded machine
  // the timer may not have run before the next press came, and GTK takes a single click for the
  // second of a double click. A hand clicks again after a moment: so does this.
  if (count == 1 && witness.most_counted() > 1)
    return why = "GTK joined the press to the one before", retry = true, false;
  return true;
}

}  // namespace

const std::string& last_press_trace() { return press_trace; }

bool pointer_click_at(GtkWidget* widget, double x, double y, unsigned button, int count) {
  if (!GTK_IS_WIDGET(widget)) return refused(widget, "no widget"), false;
  Held held(widget);
  StallWatch watch("press of button " + std::to_string(button) +
                   (count > 1 ? " (" + std::to_string(count) + " times)" : "") + " on " + described(widget));
  std::string why;
  bool retry = true;
  for (int attempt = 0; attempt < 3 && retry; ++attempt)
    if (press_once(widget, x, y, button, count, why, retry)) return true;
  refused(widget, why);
  return false;
}

bool pointer_click(GtkWidget* widget, unsigned button, int count) {
  if (!GTK_IS_WIDGET(widget)) return refused(widget, "no widget"), false;
  Held held(widget);
  // A widget just shown gets its size with the next frame: until then its middle is its corner.
  if (!iterate_until([&] { return gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0; },
                     std::chrono::seconds(10)))
    return refused(widget, gtk_widget_get_mapped(widget) ? "no size" : "not mapped"), false;
  return pointer_click_at(widget, gtk_widget_get_width(widget) / 2.0, gtk_widget_get_height(widget) / 2.0, button,
                          count);
}

}  // namespace orvandel::tests
