#pragma once

#include <mutex>
#include <string>

#include "vossa/supports/log/log_handler_base.hpp"

namespace orvandel::vossa::supports::log {

// Writes one server's log into a new file "Orvandel-<name>-XXXXXX.log" in the system's temporary
// folder (mode 0600, kept after the run) and hands back everything written so far. Its own lock
// guards the file, since the log view reads it on the main thread while workers log.
class TempFileLogHandler : public LogHandlerBase {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<TempFileLogHandler> create();
  TempFileLogHandler();
  ~TempFileLogHandler() override;

  // Creates the file; `name` (the server's uuid) becomes one safe file-name component. A failure
  // is reported on the GLib log and leaves the handler without a file.
  virtual void initialize(std::string_view name);

  void publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
               std::string_view message) override;
  // The whole text written so far; `limit` is ignored.
  std::string recent(std::int64_t limit) override;
  // Closes the file, which stays on disk.
  void close() override;

  // The file's path; empty when it could not be created.
  std::string get_path() const;

private:
  mutable std::recursive_mutex m_mutex;
  int m_fd = -1;
  bool m_closed = false;
  std::string m_path;
  std::string m_line;
};

}  // namespace orvandel::vossa::supports::log
