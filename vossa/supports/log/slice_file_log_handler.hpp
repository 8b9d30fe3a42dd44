#pragma once

#include <string>

#include "vossa/supports/log/log_handler_base.hpp"

namespace orvandel::vossa::supports::log {

// Writes the application log into numbered slices "<name>-000.log", "<name>-001.log", ... in the log
// folder, opening the next slice when a line would take the current one past the maximum size.
// Slices are created readable by the user only and never deleted. It has no lock of its own: its
// logger's lock guards it.
class SliceFileLogHandler : public LogHandlerBase {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<SliceFileLogHandler> create();
  SliceFileLogHandler();
  ~SliceFileLogHandler() override;

  // Scans `folder` for the highest slice number of `name` and opens that slice when it is within
  // `max_size` bytes, else the next one; `max_size` 0 or less turns rotation off. Switches the
  // formatter to a DefaultFormatter. Throws Glib::Error when the folder cannot be listed or the
  // slice cannot be opened.
  void initialize(const std::string& name, const std::string& folder, std::int64_t max_size);

  void publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
               std::string_view message) override;
  // Empty: the slices are not read back.
  std::string recent(std::int64_t limit) override;
  void close() override;

  // Closes the current slice and opens the last existing one while it is within the limit, else
  // the first free number. Throws Glib::Error.
  void rotate();

  // The slice being written; empty when none is open.
  const std::string& get_path() const { return m_path; }

private:
  std::string slice_path(int index) const;
  void open_slice(bool continue_last);
  void close_stream();

  int m_fd = -1;
  bool m_closed = false;
  std::int64_t m_size = 0;
  int m_index = 0;
  std::int64_t m_max_size = 0x100000;
  std::string m_folder;
  std::string m_name;
  std::string m_path;
  std::string m_line;
};

}  // namespace orvandel::vossa::supports::log
