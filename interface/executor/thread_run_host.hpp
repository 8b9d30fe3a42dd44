#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <giomm/file.h>
#include <glibmm/refptr.h>

namespace orvandel::vossa::contracts {
class ThreadProgress;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::executor {

// One run of a script file on the worker thread "SQL execute": reads the file statement by
// statement in its character set, runs each on the connection and reports through the progress
// record, under `lock`, around every access. The thread keeps the host alive until it ends.
class ThreadRunHost : public std::enable_shared_from_this<ThreadRunHost> {
public:
  using Progress = std::shared_ptr<vossa::contracts::ThreadProgress>;
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  static std::shared_ptr<ThreadRunHost> create(Progress data, std::shared_ptr<std::recursive_mutex> lock,
                                               Connection connection, Glib::RefPtr<Gio::File> file,
                                               std::string encoding, bool continue_on_error);

  // Starts the thread.
  void run();
  // The thread body; run() calls it on the worker, tests may call it directly.
  void thread_func();
  // Ends the run: no further statement starts, and the one that runs now is stopped on the server.
  // Callable from any thread; the run then finishes with a line saying it was stopped.
  void stop();

private:
  ThreadRunHost() = default;
  void finish(const std::string& line);

  Progress m_data;
  std::shared_ptr<std::recursive_mutex> m_lock;
  Connection m_connection;
  Glib::RefPtr<Gio::File> m_file;
  std::string m_encoding;
  bool m_continue_on_error = true;
  std::int64_t m_start = 0;
  std::atomic<bool> m_stopped{false};
  // Set while a statement of this run is handed to the connection.
  std::atomic<bool> m_in_statement{false};
  // The thread of the run, whose statements alone a stop ends.
  std::atomic<std::thread::id> m_thread;
};

}  // namespace orvandel::interface::executor
