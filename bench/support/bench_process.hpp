#pragma once

// The lifetime of what a benchmark starts beside itself: its X server, the programs it measures and
// reference programs. Every child started here is stopped on every way out of the bench: a normal
// return, exit(), fail(), an exception that escapes main, SIGINT, SIGTERM or SIGHUP; and when the
// bench dies without a chance to clean up, the kernel sends its children SIGTERM.

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace orvandel::bench {

// The bench's name: its executable's name without the "bench_" prefix ("startup").
std::string bench_name();

// Prints the one line "NAME: failed: WHY" on standard error, stops every child, removes the folders
// given to remove_on_failure and exits with 1.
[[noreturn]] void fail(const std::string& why);

// A folder removed when the bench fails or is stopped by a signal (bench_folder's scratch folders
// register themselves).
void remove_on_failure(const std::string& folder);

// Runs the body of main(): an exception that escapes it fails the bench with its message.
int run_main(const std::function<int()>& body);

struct SpawnOptions {
  // -1 sends the stream to /dev/null. Standard output goes there by default, so that no child can
  // hold open the pipe of a caller that reads the bench's output.
  int stdout_fd = -1;
  int stderr_fd = STDERR_FILENO;
  // A descriptor of this process that the child keeps across exec (-1: none).
  int keep_fd = -1;
};

// Starts `argv` (the program is searched in PATH when its name has no slash) in a process group of
// its own, tracked until stop() or wait_for() reaps it. Fails the bench when the program cannot be
// executed.
pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Waits up to `seconds` for a tracked child to end by itself. True, with its wait status, when it
// ended (it is reaped and untracked then); false when it still runs.
bool wait_for(pid_t pid, double seconds, int* status = nullptr);

// Stops a tracked child and its process group (SIGTERM, then SIGKILL when it lingers) and reaps it.
// Returns its wait status.
int stop(pid_t pid);

struct Captured {
  int status = 0;
  bool timed_out = false;
  // Standard output and standard error together.
  std::string output;
};

// Runs `argv` to its end, at most `seconds` (then it is stopped and `timed_out` set).
Captured run_captured(const std::vector<std::string>& argv, double seconds);

// "exit status 3", "signal 11 (Segmentation fault)"
std::string describe_status(int status);

// Makes sure the bench has an X display and the environment of a GUI run (cairo renderer, no
// accessibility bus, settings in memory). When DISPLAY is unset it starts Xvfb on the first free
// display from :200 and points DISPLAY at it; that server is stopped with the bench's other children.
void ensure_display();

}  // namespace orvandel::bench
