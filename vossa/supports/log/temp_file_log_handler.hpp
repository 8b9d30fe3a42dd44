#pragma once

#include <mutex>
#include <string>

#include "vossa/supports/log/log_handler_base.hpp"

namespace orvandel::vossa::supports::log {

// Writes one server's log into a new file "Orvandel-<name>-XXXXXX.log" in the system's temporary
// folder (mode 0600, kept after the run) and hands back its most recent lines. The file is kept
// under its size limit: when a line would pass it, the older half of the file goes. Its own lock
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
  // The last lines written, at most `limit` bytes of them read from the end of the file (whole
  // lines); everything kept when `limit` is 0 or less.
  std::string recent(std::int64_t limit) override;
  // The size the file is kept under (bytes); 0 or less: no limit.
  void set_max_size(std::int64_t bytes);
  std::int64_t get_max_size() const;
  static constexpr std::int64_t DEFAULT_MAX_SIZE = 8 * 1024 * 1024;
  // Closes the file, which stays on disk.
  void close() override;

  // The file's path; empty when it could not be created.
  std::string get_path() const;

private:
  // Keeps the newer half of the file (from a line start) when `incoming` more bytes would pass the
  // limit; returns the file's end.
  off_t make_room(std::size_t incoming);
  std::string read_at(off_t from, off_t to);

  mutable std::recursive_mutex m_mutex;
  std::int64_t m_max_size = DEFAULT_MAX_SIZE;
  int m_fd = -1;
  bool m_closed = false;
  std::string m_path;
  std::string m_line;
};

}  // namespace orvandel::vossa::supports::log
