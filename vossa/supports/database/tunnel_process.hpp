#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "marnel/core/c_handle.hpp"
#include "vossa/supports/database/tunnel_launcher.hpp"

typedef struct _GSubprocess GSubprocess;

namespace orvandel::vossa::supports::database {

// A running tunnel tool: started from an argument vector in a process group of its own, its
// standard error kept (the last few KiB) to explain a failure, stopped with its whole group.
class TunnelProcess {
public:
  // Starts the command; throws Glib::Error (the spawn error) when the tool cannot be started.
  explicit TunnelProcess(const TunnelCommand& command);
  // Stops the tool.
  ~TunnelProcess();
  TunnelProcess(const TunnelProcess&) = delete;
  TunnelProcess& operator=(const TunnelProcess&) = delete;

  // Waits until 127.0.0.1 accepts a TCP connection on the forward's local port. Throws Glib::Error
  // (domain "default", code -1) when the tool ends first or `limit` passes.
  void wait_ready(std::chrono::milliseconds limit);
  // Terminates the tool's process group and waits for the tool to end (killed after a grace time).
  void stop();
  bool get_is_running() const;
  // The process id, 0 once the tool has ended.
  int get_pid() const;
  // The last lines the tool wrote to its standard error.
  std::string get_error_output() const;

  // Whether 127.0.0.1 accepts a TCP connection on `port` right now.
  static bool accepts(unsigned port);

private:
  void drain(int fd);

  model::core::GObjectPtr<GSubprocess> m_process;
  int m_pid = 0;
  int m_error_fd = -1;
  unsigned m_local_port = 0;
  std::string m_program;
  std::thread m_drainer;
  mutable std::mutex m_output_lock;
  std::string m_output;
};

}  // namespace orvandel::vossa::supports::database
