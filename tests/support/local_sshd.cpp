/*
 * Runs a real sshd on the loopback address for tests that need an SSH server. The constructor
 * waits for a lock file shared between test processes, so that one of them at a time holds a
 * server. Then start writes keys and a configuration into the scratch folder, launches the server
 * and waits until it accepts connections. The destructor stops the server before it gives up the
 * lock.
 */
#include "tests/support/local_sshd.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <vector>

#include <glib/gstdio.h>

#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/tunnel_process.hpp"

namespace orvandel::tests {
namespace {}  // namespace

// Waits for the program to end and succeeds when it exits with status 0. What it wrote to standard
// error goes into error, even on success.
bool run_program(const std::vector<std::string>& arguments, std::string& error) {
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  gchar* err = nullptr;
  gint status = 0;
  const bool spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                    nullptr, nullptr, &err, &status, nullptr);
  if (err) error = err;
  g_free(err);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

namespace {

// The zeroed address asks for port 0, which makes the kernel choose a free one; getsockname reads
// it back, and closing the socket frees it for sshd.
unsigned free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

LocalSshd::LocalSshd() {
  gchar* path = g_build_filename(g_get_tmp_dir(), "orvandel-tunnel-tests.lock", nullptr);
  // Close-on-exec keeps the descriptor out of spawned programs, which would otherwise hold the
  // lock after this process closes it.
  m_lock = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  g_free(path);
  if (m_lock >= 0) flock(m_lock, LOCK_EX);
}

LocalSshd::~LocalSshd() {
  if (m_sshd) {
    g_subprocess_send_signal(m_sshd, SIGTERM);
    // Waiting for the exit ensures the port is released before the next lock holder starts.
    g_subprocess_wait(m_sshd, nullptr, nullptr);
    g_object_unref(m_sshd);
  }
  if (m_lock >= 0) close(m_lock);
}

bool LocalSshd::start(const ScratchFolder& folder, std::string& error) {
  // The folder must not hold these key files yet, since ssh-keygen asks before it overwrites one.
  if (!run_program({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", folder.file("host_key")}, error) ||
      !run_program({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", folder.file("client_key")}, error))
    return false;
  folder.write("authorized_keys", folder.read("client_key.pub"));
  m_port = free_port();
  folder.write("sshd_config", "Port " + std::to_string(m_port) + "\nListenAddress 127.0.0.1\nHostKey " +
                                  folder.file("host_key") + "\nAuthorizedKeysFile " + folder.file("authorized_keys") +
                                  "\nPidFile " + folder.file("sshd.pid") +
                                  "\nUsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                                  "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                  "PermitRootLogin prohibit-password\nAllowTcpForwarding yes\n");
  // As root, sshd wants its privilege separation folder.
  if (getuid() == 0) g_mkdir_with_parents("/run/sshd", 0755);
  const std::string config = folder.file("sshd_config");
  // -D keeps sshd in the foreground, so m_sshd is the server process itself and the destructor's
  // signal reaches it.
  const gchar* argv[] = {"/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(), nullptr};
  GError* spawn_error = nullptr;
  m_sshd = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDERR_SILENCE, &spawn_error);
  if (!m_sshd) {
    error = spawn_error->message;
    g_error_free(spawn_error);
    return false;
  }
  // Iterates the main loop while waiting, for up to five seconds. On a timeout m_sshd stays set,
  // so the destructor still stops the process.
  if (!iterate_until([&] { return vossa::supports::database::TunnelProcess::accepts(m_port); },
                     std::chrono::seconds(5))) {
    error = "sshd did not start";
    return false;
  }
  return true;
}

}  // namespace orvandel::tests
