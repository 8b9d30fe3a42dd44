// Start-up: the time from exec to the first frame of the main window (its first drawing reaching the
// X server), and the resident memory once idle, for orvandel and for a minimal gtkmm + libadwaita
// window program, on one X display (Xvfb started here when DISPLAY is unset).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"

// Xlib defines macros that clash with glibmm names: it comes after every glibmm header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

using orvandel::bench::fail;
using orvandel::bench::now_seconds;

constexpr int ROUNDS = 5;
constexpr double WINDOW_LIMIT = 60;

struct Sample {
  double seconds = -1;
  long long rss = 0;
};

long long rss_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return 0;
}

std::string last_line_of(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// The X connection of the measurements, with the damage extension that tells when a window is drawn.
class DisplayWatch {
public:
  DisplayWatch() {
    display = XOpenDisplay(nullptr);
    if (!display) fail(std::string("cannot open the display ") + (g_getenv("DISPLAY") ? g_getenv("DISPLAY") : ""));
    int error_base = 0;
    if (!XDamageQueryExtension(display, &damage_event, &error_base))
      fail("the X server has no DAMAGE extension, which tells when a window is drawn");
    // A window can go between the event that names it and our requests about it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    root = DefaultRootWindow(display);
    net_name = XInternAtom(display, "_NET_WM_NAME", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
  }
  ~DisplayWatch() { XCloseDisplay(display); }
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  std::string title_of(Window window) const {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data)
      title = reinterpret_cast<char*>(data);
    if (data) XFree(data);
    if (title.empty()) {
      char* name = nullptr;
      if (XFetchName(display, window, &name) && name) title = name;
      if (name) XFree(name);
    }
    return title;
  }

  // True when the window shows more than one colour. A frame reaches the server as a clear of the
  // whole window and then its content: the clear alone does not count.
  bool drawn(Window window) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    bool varied = false;
    const unsigned long first = XGetPixel(image, 0, 0);
    for (int y = 0; y < attributes.height && !varied; y += 2)
      for (int x = 0; x < attributes.width && !varied; x += 2) varied = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return varied;
  }

  Display* display = nullptr;
  Window root = 0;
  int damage_event = 0;
  Atom net_name = 0;
  Atom utf8 = 0;
};

// What is known of one top-level window of the program under test.
struct Watched {
  Damage damage = 0;
  bool titled = false;
  double frame = -1;
};

// Starts the program and waits for the first frame of its top-level window with the title. The
// title may come before or after the window is mapped, and before or after it is first drawn. The
// program's own messages go to `log`.
Sample measure(DisplayWatch& screen, const std::string& program, const std::string& title, const std::string& log) {
  Display* display = screen.display;
  std::map<Window, Watched> windows;
  const auto watch = [&](Window window, double now) {
    if (windows.count(window)) return;
    Watched& watched = windows[window];
    XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
    watched.damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    watched.titled = screen.title_of(window) == title;
    // Drawn before its damage was watched: seen late, which only a very busy machine causes.
    if (screen.drawn(window)) watched.frame = now;
  };
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const double start = now_seconds();
  const pid_t pid = orvandel::bench::spawn({program}, {-1, log_fd, -1});
  if (log_fd >= 0) close(log_fd);
  const auto why_not = [&](const std::string& what) {
    const std::string said = last_line_of(log);
    return program + " " + what + " before its window \"" + title + "\" was drawn" +
           (said.empty() ? std::string() : " (last message: " + said + ")");
  };
  Sample sample;
  while (sample.seconds < 0) {
    if (now_seconds() - start > WINDOW_LIMIT) {
      orvandel::bench::stop(pid);
      fail(why_not("ran " + std::to_string(int(WINDOW_LIMIT)) + " s"));
    }
    if (int status = 0; orvandel::bench::wait_for(pid, 0, &status))
      fail(why_not("ended (" + orvandel::bench::describe_status(status) + ")"));
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      const double at = now_seconds();
      if (event.type == CreateNotify && event.xcreatewindow.parent == screen.root) {
        watch(event.xcreatewindow.window, at);
      } else if (event.type == MapNotify && event.xmap.event == screen.root) {
        watch(event.xmap.window, at);
      } else if (event.type == PropertyNotify) {
        if (auto found = windows.find(event.xproperty.window); found != windows.end())
          found->second.titled = screen.title_of(event.xproperty.window) == title;
      } else if (event.type == DestroyNotify) {
        windows.erase(event.xdestroywindow.window);
      } else if (event.type == screen.damage_event + XDamageNotify) {
        const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        XDamageSubtract(display, damage->damage, None, None);
        if (auto found = windows.find(damage->drawable);
            found != windows.end() && found->second.frame < 0 && screen.drawn(damage->drawable))
          found->second.frame = at;
      }
    }
    for (const auto& [window, watched] : windows)
      if (watched.titled && watched.frame >= 0) sample.seconds = watched.frame - start;
    if (sample.seconds < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (auto& [window, watched] : windows) XDamageDestroy(display, watched.damage);
  XSync(display, True);
  // Idle memory: let the program settle after its first frame.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  sample.rss = rss_of(pid);
  orvandel::bench::stop(pid);
  return sample;
}

}  // namespace

int main() {
  return orvandel::bench::run_main([] {
    const char* build = std::getenv("ORVANDEL_BUILD_DIR");
    const std::string bin = std::string(build ? build : "build") + "/bin";
    const std::string ours = bin + "/orvandel", reference = bin + "/bench_startup_reference";
    for (const auto& program : {ours, reference})
      if (access(program.c_str(), X_OK) != 0) fail(program + " is missing: build it first (scripts/bench builds it)");
    orvandel::bench::ensure_display();
    // Ours works in a scratch home folder so that the user's own profile is not touched.
    const std::string home = orvandel::bench::make_bench_folder("startup");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    unsetenv("ORVANDEL_SANDBOX_HOST");
    const std::string log = home + "/program.log";

    DisplayWatch screen;
    std::vector<double> ours_time, reference_time;
    std::vector<double> ours_rss, reference_rss;
    // The first start of ours creates the profile; it is measured like the others after one warm-up each.
    measure(screen, ours, "Orvandel MySQL AI", log);
    measure(screen, reference, "Startup reference", log);
    for (int round = 1; round <= ROUNDS; ++round) {
      const Sample o = measure(screen, ours, "Orvandel MySQL AI", log);
      const Sample r = measure(screen, reference, "Startup reference", log);
      std::printf("round %d: ours %.1f ms %s, reference %.1f ms %s\n", round, o.seconds * 1e3,
                  orvandel::bench::megabytes(o.rss).c_str(), r.seconds * 1e3,
                  orvandel::bench::megabytes(r.rss).c_str());
      std::fflush(stdout);
      ours_time.push_back(o.seconds * 1e3);
      reference_time.push_back(r.seconds * 1e3);
      ours_rss.push_back(static_cast<double>(o.rss));
      reference_rss.push_back(static_cast<double>(r.rss));
    }
    const double t_ours = orvandel::bench::median(ours_time), t_ref = orvandel::bench::median(reference_time);
    const double m_ours = orvandel::bench::median(ours_rss), m_ref = orvandel::bench::median(reference_rss);
    std::printf("idle memory: ours %s, reference %s, ratio %.2f\n",
                orvandel::bench::megabytes(static_cast<long long>(m_ours)).c_str(),
                orvandel::bench::megabytes(static_cast<long long>(m_ref)).c_str(), m_ours / m_ref);
    orvandel::bench::remove_folder(home);
    std::printf("startup: ours %.1f ms, reference %.1f ms, ratio %.2f\n", t_ours, t_ref, t_ours / t_ref);
    return 0;
  });
}
