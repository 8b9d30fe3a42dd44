#include "vossa/supports/log/temp_file_log_handler.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "vossa/supports/log/simple_formatter.hpp"

namespace orvandel::vossa::supports::log {

namespace {
// A server's uuid comes from its profile file: it must not lead out of the temporary folder.
std::string file_component(std::string_view name) {
  std::string component(name);
  for (char& c : component)
    if (c == '/' || c == '\0') c = '_';
  return component;
}
}  // namespace

const model::core::ClassInfo& TempFileLogHandler::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<TempFileLogHandler, LogHandlerBase>("OrvandelVossaSupportsLogTempFileLogHandler")
          .build();
  return info;
}

std::shared_ptr<TempFileLogHandler> TempFileLogHandler::create() { return std::make_shared<TempFileLogHandler>(); }

TempFileLogHandler::TempFileLogHandler() : LogHandlerBase(SimpleFormatter::create()) {}

TempFileLogHandler::~TempFileLogHandler() {
  if (m_fd >= 0) ::close(m_fd);
}

void TempFileLogHandler::initialize(std::string_view name) {
  std::string path = Glib::build_filename(g_get_tmp_dir(), "Orvandel-" + file_component(name) + "-XXXXXX.log");
  // The file holds the SQL a user ran: readable by its owner only.
  const int fd = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    g_warning("Failed to open file: %s", g_strerror(errno));
    return;
  }
  std::lock_guard lock(m_mutex);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
  m_closed = false;
  m_path = std::move(path);
}

void TempFileLogHandler::publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
                                 std::string_view message) {
  if (!admits(level)) return;
  auto formatter = get_formatter();
  if (!formatter) return;
  std::lock_guard lock(m_mutex);
  if (m_fd < 0) return;
  // The line buffer is kept between calls, so a line costs no allocation.
  m_line.clear();
  formatter->format_at(m_line, g_get_real_time(), level, server, name, message);
  make_room(m_line.size());
  const int error_number = write_all(m_fd, m_line);
  trim_line_buffer(m_line);
  if (error_number) g_warning("Error in FileHandler.publish: %s\n", g_strerror(error_number));
}

std::string TempFileLogHandler::read_at(off_t from, off_t to) {
  std::string text(static_cast<std::size_t>(to - from), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = pread(m_fd, text.data() + done, text.size() - done, from + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) g_warning("Failed to get recent log: %s", g_strerror(errno));
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

off_t TempFileLogHandler::make_room(std::size_t incoming) {
  const off_t end = lseek(m_fd, 0, SEEK_CUR);
  if (m_max_size <= 0 || end < 0 || end + static_cast<off_t>(incoming) <= m_max_size) return end;
  // The newer half stays, from its first whole line.
  std::string kept = read_at(end - std::min<off_t>(end, m_max_size / 2), end);
  const auto line = kept.find('\n');
  kept.erase(0, line == std::string::npos ? kept.size() : line + 1);
  if (ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0) return end;
  write_all(m_fd, kept);
  return static_cast<off_t>(kept.size());
}

std::string TempFileLogHandler::recent(std::int64_t limit) {
  std::lock_guard lock(m_mutex);
  if (m_fd < 0) {
    if (m_closed) g_warning("Failed to get recent log: %s", "the log file is closed");
    return {};
  }
  // Lines are written at the file position, so it marks the end of what was written; reading with
  // pread leaves it where it is.
  const off_t end = lseek(m_fd, 0, SEEK_CUR);
  if (end < 0) {
    g_warning("Failed to get recent log: %s", g_strerror(errno));
    return {};
  }
  if (limit <= 0 || limit >= end) return read_at(0, end);
  // Read from the end, one byte more to see whether the first line read is whole.
  const off_t from = end - static_cast<off_t>(limit);
  std::string text = read_at(from - 1, end);
  if (text.empty()) return text;
  if (text[0] == '\n') return text.substr(1);
  const auto line = text.find('\n');
  return line == std::string::npos ? std::string() : text.substr(line + 1);
}

void TempFileLogHandler::set_max_size(std::int64_t bytes) {
  std::lock_guard lock(m_mutex);
  m_max_size = bytes;
}

std::int64_t TempFileLogHandler::get_max_size() const {
  std::lock_guard lock(m_mutex);
  return m_max_size;
}

void TempFileLogHandler::close() {
  std::lock_guard lock(m_mutex);
  if (m_fd < 0) return;
  if (::close(m_fd) != 0) g_warning("Error in FileHandler.close: %s\n", g_strerror(errno));
  m_fd = -1;
  m_closed = true;
}

std::string TempFileLogHandler::get_path() const {
  std::lock_guard lock(m_mutex);
  return m_path;
}

}  // namespace orvandel::vossa::supports::log
