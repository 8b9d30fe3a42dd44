/*
 * Runs one tunnel tool as a child process and waits until its local port answers. The constructor
 * spawns the tool and starts a thread in drain(), which gathers standard error under m_output_lock
 * so that wait_ready() can quote it when the tool ends early. Whether the tool lives is asked of
 * GSubprocess each time, not kept as a flag. The thread reads m_error_fd until stop() has joined
 * it, so the descriptor may be closed only after that.
 */
#include "vossa/supports/database/tunnel_process.hpp"
#include "vossa/foundation/thread_guard.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <arpa/inet.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib/gi18n.h>
#include <glibmm/error.h>
#include <glibmm/ustring.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvandel::vossa::supports::database {

namespace {

constexpr std::size_t OUTPUT_KEPT = 4096;
constexpr auto GRACE = std::chrono::seconds(3);
// Paces the drainer, stop() and wait_ready() alike; it bounds how late each of them notices that
// the tool has ended.
constexpr auto POLL = std::chrono::milliseconds(20);

[[noreturn]] void fail(const Glib::ustring& message) {
  throw Glib::Error(g_quark_from_static_string("default"), -1, message);
}

// Runs in the child between fork and exec: a group of its own lets stop() reach the tool's children.
void new_process_group(gpointer) { setpgid(0, 0); }

}  // namespace

TunnelProcess::TunnelProcess(const TunnelCommand& command)
    : m_local_port(command.local_port), m_program(command.argv.empty() ? "" : command.argv[0]) {
  auto launcher =
      model::core::GObjectPtr<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE));
  // Our own pipe for standard error: its read end stays ours, the launcher closes the write end.
  int fds[2];
  GError* pipe_error = nullptr;
  // Close-on-exec keeps the read end out of the child, which should hold only the write end.
  if (!g_unix_open_pipe(fds, FD_CLOEXEC, &pipe_error)) throw Glib::Error(pipe_error);
  m_error_fd = fds[0];
  g_subprocess_launcher_take_stderr_fd(launcher.get(), fds[1]);
  for (const auto& [name, value] : command.environment)
    g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
  g_subprocess_launcher_set_child_setup(launcher.get(), new_process_group, nullptr, nullptr);

  // The pointers borrow the strings in `command`, which outlive the spawn call; the closing null
  // ends the vector.
  std::vector<const char*> argv;
  for (const auto& argument : command.argv) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  m_process.reset(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error));
  if (!m_process) {
    // The destructor does not run when the constructor throws, so the read end must be closed
    // here.
    close(m_error_fd);
    m_error_fd = -1;
    throw Glib::Error(error);
  }
  const char* identifier = g_subprocess_get_identifier(m_process.get());
  // The identifier is the process id as text, or null when the tool has already ended. It is kept
  // as a number because stop() still needs the group id after the tool is gone.
  m_pid = identifier ? std::atoi(identifier) : 0;
  // Started last, because drain() uses m_process and m_error_fd from its first round.
  m_drainer = std::thread(foundation::guarded([this] { drain(m_error_fd); }));
}

TunnelProcess::~TunnelProcess() {
  stop();
  if (m_error_fd >= 0) close(m_error_fd);
}

void TunnelProcess::drain(int fd) {
  char buffer[1024];
  for (;;) {
    pollfd item{fd, POLLIN, 0};
    const int ready = poll(&item, 1, static_cast<int>(POLL.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // A grandchild may keep the pipe open after the tool ended; stop reading then.
      if (!get_is_running()) return;
      continue;
    }
    // A failed poll becomes -1 with poll's errno, which is not EINTR here, so the loop ends below.
    // A count of 0 means that every write end is closed.
    const ssize_t count = ready > 0 ? read(fd, buffer, sizeof buffer) : -1;
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      return;
    }
    std::lock_guard lock(m_output_lock);
    m_output.append(buffer, static_cast<std::size_t>(count));
    // Drops the oldest bytes: 4000 held plus 1024 new makes 5024, so the first 928 go.
    if (m_output.size() > OUTPUT_KEPT) m_output.erase(0, m_output.size() - OUTPUT_KEPT);
  }
}

// GSubprocess gives up its identifier once the child has ended and been reaped.
bool TunnelProcess::get_is_running() const { return m_process && g_subprocess_get_identifier(m_process.get()); }

int TunnelProcess::get_pid() const { return get_is_running() ? m_pid : 0; }

std::string TunnelProcess::get_error_output() const {
  std::lock_guard lock(m_output_lock);
  return m_output;
}

void TunnelProcess::stop() {
  // An id of 0 must not reach kill(), where it would mean our own process group.
  if (m_process && m_pid > 0 && get_is_running()) {
    kill(-m_pid, SIGTERM);
    // Reaches the tool itself even if it has moved to another group.
    g_subprocess_send_signal(m_process.get(), SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + GRACE;
    while (get_is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(POLL);
    if (get_is_running()) {
      kill(-m_pid, SIGKILL);
      g_subprocess_force_exit(m_process.get());
      g_subprocess_wait(m_process.get(), nullptr, nullptr);
    }
    // Whatever the tool left behind in its group goes with it (the group id cannot be reused while
    // a member lives).
    kill(-m_pid, SIGKILL);
  }
  // Outside the condition, because the thread must be joined even when the tool ended by itself. A
  // second stop(), as from the destructor, finds nothing left to join.
  if (m_drainer.joinable()) m_drainer.join();
}

bool TunnelProcess::accepts(unsigned port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

void TunnelProcess::wait_ready(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the port, so a tool that fails early is reported with its own message instead
    // of after the whole limit.
    if (!get_is_running()) {
      // Let the drainer catch the last words of the tool.
      std::this_thread::sleep_for(POLL);
      std::string output = get_error_output();
      while (!output.empty() && g_ascii_isspace(output.back())) output.pop_back();
      fail(Glib::ustring::compose(_("The tunnel tool %1 ended before its forward was ready: %2"), m_program,
                                  output.empty() ? std::string(_("no message")) : output));
    }
    if (accepts(m_local_port)) return;
    // Tested after an attempt, so even a limit of 0 tries the port once.
    if (std::chrono::steady_clock::now() >= deadline)
      fail(Glib::ustring::compose(_("The tunnel did not open 127.0.0.1:%1 within %2 seconds."), m_local_port,
                                  std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
    std::this_thread::sleep_for(POLL);
  }
}

}  // namespace orvandel::vossa::supports::database
