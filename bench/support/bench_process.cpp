/*
 * Runs child programs in process groups of their own and keeps their pids in a fixed table, so
 * that an exit, a caught signal or a failure can stop those still running. spawn() fills the
 * table, stop() and wait_for() clear it, and run_captured() and ensure_display() build on spawn()
 * and stop(). Temporary folders sit in a second table, which fail() and the signal handler empty
 * once the children are stopped.
 */
#include "bench/support/bench_process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

#include <glib.h>

extern char* program_invocation_short_name;

namespace orvandel::bench {

namespace {

// Lock-free slots, so that a signal handler can walk them.
std::array<std::atomic<pid_t>, 64> children{};
// A null slot is free. The pointers are strdup() copies that remove_folders() passes to rm without
// freeing them, as free() is not allowed in a signal handler.
std::array<std::atomic<char*>, 8> folders{};

void sleep_briefly() {
  timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

void untrack(pid_t pid) {
  for (auto& slot : children) {
    // A failed exchange overwrites expected with the slot's value, so it is set anew for each
    // slot.
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void signal_group(pid_t pid, int signal) {
  // A negative pid means the whole group; the single process is tried when that fails.
  if (kill(-pid, signal) != 0) kill(pid, signal);
}

// Async-signal-safe: SIGTERM to every child's group, up to 3 s for them to go, SIGKILL for the rest.
void stop_all() {
  bool any = false;
  for (auto& slot : children)
    if (pid_t pid = slot.load(); pid > 0) {
      signal_group(pid, SIGTERM);
      any = true;
    }
  if (!any) return;
  for (int tick = 0; tick < 300; ++tick) {
    bool running = false;
    for (auto& slot : children) {
      pid_t pid = slot.load();
      if (pid <= 0) continue;
      if (waitpid(pid, nullptr, WNOHANG) == 0) running = true;
      else slot.store(0);
    }
    if (!running) return;
    sleep_briefly();
  }
  for (auto& slot : children)
    if (pid_t pid = slot.exchange(0); pid > 0) {
      signal_group(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
}

// Async-signal-safe as well: the removal runs in a child of its own.
void remove_folders() {
  // Twelve entries hold the 3 fixed words, up to 8 folders and the closing null, so this size must
  // grow with folders.
  std::array<char*, 12> argv{const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--")};
  std::size_t count = 3;
  for (auto& slot : folders)
    if (char* folder = slot.exchange(nullptr)) argv[count++] = folder;
  if (count == 3) return;
  argv[count] = nullptr;
  const pid_t pid = fork();
  if (pid == 0) {
    execv("/bin/rm", argv.data());
    // _exit() skips the atexit handler, which would stop the bench's children from this one.
    _exit(127);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

void on_signal(int signal) {
  stop_all();
  remove_folders();
  ::signal(signal, SIG_DFL);
  // With the default action restored, the signal raised again ends the process, so its parent sees
  // a death by signal and not an exit status.
  raise(signal);
}

void install_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    // This covers a normal return from main() as well; registered folders are left alone then.
    std::atexit(stop_all);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      action.sa_handler = on_signal;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
    std::set_terminate([] {
      std::string why = "an unknown exception";
      // Rethrowing is the way to reach what(). std::terminate() can also run with no exception, as
      // when a joinable thread is destroyed.
      if (auto error = std::current_exception()) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          why = e.what();
        } catch (...) {
        }
      } else {
        why = "terminated";
      }
      fail(why);
    });
  });
}

double seconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

std::string bench_name() {
  std::string name = program_invocation_short_name ? program_invocation_short_name : "bench";
  return name.rfind("bench_", 0) == 0 ? name.substr(6) : name;
}

void fail(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: failed: %s\n", bench_name().c_str(), why.c_str());
  std::fflush(stderr);
  // Children go before folders, so that none of them is still writing into a folder being removed.
  stop_all();
  remove_folders();
  std::exit(1);
}

void remove_on_failure(const std::string& folder) {
  install_cleanup();
  char* copy = strdup(folder.c_str());
  for (auto& slot : folders) {
    char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) return;
  }
  free(copy);
}

int run_main(const std::function<int()>& body) {
  install_cleanup();
  try {
    return body();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  install_cleanup();
  std::vector<char*> args;
  // Built before fork(), as the child of a process with several threads should not allocate
  // memory.
  for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  // The child reports a failed exec through this pipe; a successful exec closes it empty.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) fail(std::string("pipe: ") + std::strerror(errno));
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The bench's handlers would stop the bench's children from here.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl(); one that was gone before
    // shows as another parent pid.
    if (getppid() != parent) _exit(127);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(options.stdout_fd >= 0 ? options.stdout_fd : null_fd, STDOUT_FILENO);
    dup2(options.stderr_fd >= 0 ? options.stderr_fd : null_fd, STDERR_FILENO);
    // Close-on-exec is cleared in the child alone, so that programs started later do not inherit
    // the descriptor.
    if (options.keep_fd >= 0) fcntl(options.keep_fd, F_SETFD, 0);
    execvp(args[0], args.data());
    const int error = errno;
    ssize_t written = write(report[1], &error, sizeof error);
    (void)written;
    _exit(127);
  }
  setpgid(pid, pid);
  close(report[1]);
  int error = 0;
  ssize_t got;
  do got = read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == sizeof error) {
    waitpid(pid, nullptr, 0);
    fail("cannot run " + argv.front() + ": " + std::strerror(error));
  }
  for (auto& slot : children) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) return pid;
  }
  // All 64 slots are taken. An untracked child could outlive the bench, so it is killed.
  signal_group(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  fail("too many child processes");
}

bool wait_for(pid_t pid, double seconds, int* status) {
  const double limit = seconds_now() + seconds;
  int result = 0;
  for (;;) {
    // The child is looked at before the limit, so 0 seconds makes one check without waiting.
    // ECHILD counts as ended, with status 0.
    const pid_t done = waitpid(pid, &result, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) {
      untrack(pid);
      if (status) *status = result;
      return true;
    }
    if (seconds_now() >= limit) return false;
    sleep_briefly();
  }
}

int stop(pid_t pid) {
  int status = 0;
  if (wait_for(pid, 0, &status)) return status;
  signal_group(pid, SIGTERM);
  if (wait_for(pid, 3, &status)) return status;
  signal_group(pid, SIGKILL);
  waitpid(pid, &status, 0);
  untrack(pid);
  return status;
}

Captured run_captured(const std::vector<std::string>& argv, double seconds) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) fail(std::string("pipe: ") + std::strerror(errno));
  const pid_t pid = spawn(argv, {output[1], output[1], -1});
  // Only the child side may hold the write end, or the loop below would not reach the end of the
  // output.
  close(output[1]);
  Captured captured;
  const double limit = seconds_now() + seconds;
  char buffer[4096];
  for (;;) {
    const double left = limit - seconds_now();
    if (left <= 0) {
      captured.timed_out = true;
      break;
    }
    pollfd watch{output[0], POLLIN, 0};
    // The added 1 matters: 0.0004 s left would be 0 ms and make poll() spin, but gives 1 ms.
    const int ready = poll(&watch, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    captured.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  captured.status = stop(pid);
  return captured;
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "wait status " + std::to_string(status);
}

void ensure_display() {
  // Set before GTK starts, and for a given display too: drawing in software, and settings kept in
  // memory instead of the user's store.
  g_setenv("GSK_RENDERER", "cairo", TRUE);
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  if (const char* display = g_getenv("DISPLAY"); display && *display) return;
  std::string last_exit;
  for (int number = 200; number < 300; ++number) {
    struct stat info;
    const std::string name = std::to_string(number);
    if (stat(("/tmp/.X" + name + "-lock").c_str(), &info) == 0 || stat(("/tmp/.X11-unix/X" + name).c_str(), &info) == 0)
      continue;
    // Xvfb writes the display's number to this pipe once it accepts connections, and exits at once
    // when another server took the number meanwhile. It keeps running when its last client leaves:
    // a reset then refuses the next program that connects.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) fail(std::string("pipe: ") + std::strerror(errno));
    // The descriptor's number goes into the arguments, and keep_fd holds it open across exec.
    const pid_t xvfb = spawn({"Xvfb", ":" + name, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                              "1600x1000x24", "-nolisten", "tcp", "-noreset"},
                             {-1, -1, ready[1]});
    close(ready[1]);
    std::string answer;
    const double limit = seconds_now() + 30;
    char buffer[16];
    while (answer.find('\n') == std::string::npos && seconds_now() < limit) {
      pollfd watch{ready[0], POLLIN, 0};
      const int events = poll(&watch, 1, 100);
      if (events < 0 && errno != EINTR) break;
      if (events <= 0) continue;
      const ssize_t got = read(ready[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (answer.find('\n') != std::string::npos) {
      // Xvfb stays in the table of children, so stop_all() ends it with the bench.
      g_setenv("DISPLAY", (":" + name).c_str(), TRUE);
      return;
    }
    // An Xvfb that exited lets the next number be tried, but one that stayed silent for 30 s fails
    // the bench.
    const int status = stop(xvfb);
    if (seconds_now() >= limit) fail("Xvfb did not answer on :" + name + " within 30 s");
    last_exit = describe_status(status);
  }
  fail("Xvfb did not start on any free display from :200 to :299" +
       (last_exit.empty() ? std::string() : " (last: " + last_exit + ")"));
}

}  // namespace orvandel::bench
