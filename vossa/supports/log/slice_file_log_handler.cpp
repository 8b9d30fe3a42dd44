/*
 * Appends formatted lines to the current slice and moves to a new number when the size limit would
 * be passed. initialize finds the highest number on disk and opens a slice through rotate; publish
 * then tracks the size in m_size and calls open_slice itself when a line does not fit. A
 * descriptor of -1 means no slice is open, which publish may mend when a limit is set, while
 * m_closed stops it for good until the next initialize.
 */
#include "vossa/supports/log/slice_file_log_handler.hpp"

#include <cerrno>
#include <climits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "marnel/core/c_handle.hpp"
#include "vossa/supports/log/default_formatter.hpp"
#include "vossa/supports/log/simple_formatter.hpp"

namespace orvandel::vossa::supports::log {

namespace {

bool is_regular_file(const std::string& path, std::int64_t* size = nullptr) {
  GStatBuf info;
  // The size is stored only on success; a missing path, a folder or a failed stat all give false.
  if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size) *size = info.st_size;
  return true;
}

// The error number is passed in because the calls made here to build the message may change errno.
[[noreturn]] void throw_file_error(int error_number, const char* action, const std::string& path) {
  model::core::CharsHandle display(g_filename_display_name(path.c_str()));
  throw Glib::Error(G_FILE_ERROR, g_file_error_from_errno(error_number),
                    Glib::ustring::compose("Error %1 file “%2”: %3", action, display.get(), g_strerror(error_number)));
}

// The highest slice number of `name` among the entries of `folder`, 0 when there is none.
int highest_slice(const std::string& name, const std::string& folder) {
  Glib::Dir dir(folder);  // throws Glib::FileError
  // Characters such as a dot in the name must match literally in the pattern.
  model::core::CharsHandle escaped(g_regex_escape_string(name.c_str(), -1));
  const std::string pattern = std::string(escaped.get()) + "-(?<index>[0-9]+).log";
  GError* error = nullptr;
  model::core::CHandle<GRegex, g_regex_unref> regex(
      g_regex_new(pattern.c_str(), G_REGEX_OPTIMIZE, GRegexMatchFlags(0), &error));
  if (!regex) throw Glib::Error(error);

  int highest = 0;
  for (const std::string entry : dir) {
    // GRegex expects valid UTF-8 here, while a file name may hold any bytes.
    if (!g_utf8_validate(entry.data(), static_cast<gssize>(entry.size()), nullptr)) continue;
    GMatchInfo* raw_match = nullptr;
    const bool matched = g_regex_match(regex.get(), entry.c_str(), GRegexMatchFlags(0), &raw_match);
    // GLib fills the match info even when nothing matched, so it is owned before the early
    // continue.
    model::core::CHandle<GMatchInfo, g_match_info_free> match(raw_match);
    if (!matched) continue;
    model::core::CharsHandle digits(g_match_info_fetch_named(match.get(), "index"));
    // A number too long for 64 bits comes back as the largest value, which the INT_MAX test below
    // rejects.
    const guint64 value = g_ascii_strtoull(digits.get(), nullptr, 10);
    // A number that the slice counter cannot go past is not one of ours.
    if (value<INT_MAX&& static_cast<int>(value)> highest) highest = static_cast<int>(value);
  }
  return highest;
}

}  // namespace

const model::core::ClassInfo& SliceFileLogHandler::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<SliceFileLogHandler, LogHandlerBase>("OrvandelVossaSupportsLogSliceFileLogHandler")
          .build();
  return info;
}

std::shared_ptr<SliceFileLogHandler> SliceFileLogHandler::create() { return std::make_shared<SliceFileLogHandler>(); }

SliceFileLogHandler::SliceFileLogHandler() : LogHandlerBase(SimpleFormatter::create()) {}

SliceFileLogHandler::~SliceFileLogHandler() {
  if (m_fd >= 0) ::close(m_fd);
}

void SliceFileLogHandler::initialize(const std::string& name, const std::string& folder, std::int64_t max_size) {
  // Replaces the SimpleFormatter given by the constructor.
  set_formatter(DefaultFormatter::create());
  m_max_size = max_size;
  // This may throw. On a new handler m_folder is then still empty, which makes publish drop
  // messages.
  m_index = highest_slice(name, folder);
  m_name = name;
  m_folder = folder;
  m_closed = false;
  rotate();
}

std::string SliceFileLogHandler::slice_path(int index) const {
  // Three digits are a minimum: 7 gives "-007" and 1000 gives "-1000".
  model::core::CharsHandle file(g_strdup_printf("%s-%03d.log", m_name.c_str(), index));
  return Glib::build_filename(m_folder, file.get());
}

void SliceFileLogHandler::rotate() { open_slice(true); }

void SliceFileLogHandler::open_slice(bool continue_last) {
  // Closed first, so a throw below leaves m_fd at -1 and not on the old slice.
  close_stream();
  std::string path = slice_path(m_index);
  while (is_regular_file(path) && m_index < INT_MAX) path = slice_path(++m_index);

  // With slices 000 to 002 on disk, m_index is now 3 and 003 is free. If 002 is within the limit
  // it is reopened, yet m_index stays 3, so the next change of slice takes 003. In an empty folder
  // m_index is 0 and 000 is created.
  if (continue_last && m_index > 0) {
    std::string last = slice_path(m_index - 1);
    std::int64_t size = 0;
    if (!is_regular_file(last, &size) || m_max_size <= 0 || size <= m_max_size) path = std::move(last);
  }

  // Logs carry SQL text: the slices are for their user's eyes only.
  const int fd = g_open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw_file_error(errno, "opening", path);
  GStatBuf info;
  if (fstat(fd, &info) != 0) {
    // Saved before the descriptor is closed, as that call may overwrite errno.
    const int error_number = errno;
    ::close(fd);
    throw_file_error(error_number, "reading the size of", path);
  }
  // A slice left by an older run may have been readable by others.
  if ((info.st_mode & 077) != 0) fchmod(fd, 0600);
  m_fd = fd;
  // A continued slice starts from its present size, so its old content counts toward the limit.
  m_size = info.st_size;
  m_path = std::move(path);
}

void SliceFileLogHandler::publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
                                  std::string_view message) {
  if (!admits(level) || m_closed || m_folder.empty()) return;
  auto formatter = get_formatter();
  if (!formatter) return;
  // The line buffer is kept between calls, so a line costs no allocation.
  m_line.clear();
  formatter->format_at(m_line, g_get_real_time(), level, server, name, message);

  if (m_max_size > 0) {
    // With a limit of 100 and 90 bytes written, a 20-byte line makes 110 and opens the next slice.
    // A 500-byte line in an empty slice is written whole, and the line after it moves on.
    const auto length = static_cast<std::int64_t>(m_line.size());
    // The line that would take the slice past the limit opens the next one; an empty slice takes
    // any line, so that no slice stays empty.
    if (m_fd < 0 || (m_size > 0 && m_size + length > m_max_size)) {
      try {
        open_slice(false);
      } catch (const Glib::Error& error) {
        // This line is lost, but m_fd is -1, so the next message tries to open a slice again.
        g_warning("Error in FileHandler.publish: %s\n", error.what());
        return;
      }
    }
    // Added after open_slice, which sets m_size anew from the file it opened.
    m_size += length;
  }
  if (m_fd < 0) return;
  const int error_number = write_all(m_fd, m_line);
  trim_line_buffer(m_line);
  if (error_number) g_warning("Error in FileHandler.publish: %s\n", g_strerror(error_number));
}

std::string SliceFileLogHandler::recent(std::int64_t) { return {}; }

void SliceFileLogHandler::close() {
  // Without this flag, a message arriving after close would find no descriptor and open a slice
  // again.
  m_closed = true;
  close_stream();
}

void SliceFileLogHandler::close_stream() {
  if (m_fd < 0) return;
  if (::close(m_fd) != 0) g_warning("Error in FileHandler.close: %s\n", g_strerror(errno));
  // Reset even when closing failed, so the same descriptor number is not closed twice.
  m_fd = -1;
  m_path.clear();
}

}  // namespace orvandel::vossa::supports::log
