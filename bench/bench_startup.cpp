// Start-up: the time from exec to the first mapped frame of the main window, and the resident
// memory once idle, for orvandel and for a minimal gtkmm + libadwaita window program, on one
// X display (Xvfb started here when DISPLAY is unset).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"

// Xlib defines macros that clash with glibmm names: it comes after every glibmm header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int ROUNDS = 5;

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

bool is_title(Display* display, Window window, const std::string& title) {
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool match = false;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    match = title == reinterpret_cast<char*>(data);
    XFree(data);
  }
  if (!match) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      match = title == name;
      XFree(name);
    }
  }
  return match;
}

// Starts the program and waits until a top-level window with the title is mapped.
Sample measure(const std::vector<std::string>& argv, const std::string& title, char** envp) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  double start = orvandel::bench::now_seconds();
  pid_t pid = fork();
  if (pid == 0) {
    execve(args[0], args.data(), envp);
    _exit(127);
  }
  Sample sample;
  double limit = start + 60;
  while (orvandel::bench::now_seconds() < limit && sample.seconds < 0) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && is_title(display, event.xmap.window, title))
        sample.seconds = orvandel::bench::now_seconds() - start;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Idle memory: let the program settle after its first frame.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  sample.rss = rss_of(pid);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  return sample;
}

}  // namespace

int main() {
  const char* build = std::getenv("ORVANDEL_BUILD_DIR");
  std::string bin = std::string(build ? build : "build") + "/bin";
  pid_t xvfb = 0;
  if (!std::getenv("DISPLAY")) {
    xvfb = fork();
    if (xvfb == 0) {
      execlp("Xvfb", "Xvfb", ":189", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("DISPLAY", ":189", 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  // Ours works in a scratch home folder so that the user's own profile is not touched.
  std::string home = orvandel::bench::make_bench_folder("startup");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("GSK_RENDERER", "cairo", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  unsetenv("ORVANDEL_SANDBOX_HOST");
  extern char** environ;

  std::vector<double> ours_time, reference_time;
  std::vector<double> ours_rss, reference_rss;
  // The first start of ours creates the profile; it is measured like the others after one warm-up each.
  measure({bin + "/orvandel"}, "Orvandel MySQL AI", environ);
  measure({bin + "/bench_startup_reference"}, "Startup reference", environ);
  for (int round = 1; round <= ROUNDS; ++round) {
    Sample ours = measure({bin + "/orvandel"}, "Orvandel MySQL AI", environ);
    Sample reference = measure({bin + "/bench_startup_reference"}, "Startup reference", environ);
    if (ours.seconds < 0 || reference.seconds < 0) {
      std::fprintf(stderr, "a window did not appear (round %d)\n", round);
      return 1;
    }
    std::printf("round %d: ours %.1f ms %s, reference %.1f ms %s\n", round, ours.seconds * 1e3,
                orvandel::bench::megabytes(ours.rss).c_str(), reference.seconds * 1e3,
                orvandel::bench::megabytes(reference.rss).c_str());
    ours_time.push_back(ours.seconds * 1e3);
    reference_time.push_back(reference.seconds * 1e3);
    ours_rss.push_back(static_cast<double>(ours.rss));
    reference_rss.push_back(static_cast<double>(reference.rss));
  }
  double t_ours = orvandel::bench::median(ours_time), t_ref = orvandel::bench::median(reference_time);
  double m_ours = orvandel::bench::median(ours_rss), m_ref = orvandel::bench::median(reference_rss);
  std::printf("idle memory: ours %s, reference %s, ratio %.2f\n",
              orvandel::bench::megabytes(static_cast<long long>(m_ours)).c_str(),
              orvandel::bench::megabytes(static_cast<long long>(m_ref)).c_str(), m_ours / m_ref);
  orvandel::bench::remove_folder(home);
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  std::printf("startup: ours %.1f ms, reference %.1f ms, ratio %.2f\n", t_ours, t_ref, t_ours / t_ref);
  return 0;
}
