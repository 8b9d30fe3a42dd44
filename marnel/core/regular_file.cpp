/*
 * Opens a path, makes sure through the open descriptor that it is a regular file within a bound,
 * and then reads or maps it. read() and read_head() share read_bounded() and differ only in
 * whether a longer file is refused or cut; map() makes the same tests itself and falls back on
 * read() when mapping fails. Testing the descriptor and not the path means that the file tested is
 * the file read, even if the path is replaced in between.
 */
#include "marnel/core/regular_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

namespace orvandel::model::core {

namespace {

// File names are bytes in any encoding; the display name is valid UTF-8, fit for a message but not
// for opening the file.
Glib::ustring shown_name(const std::string& path) {
  gchar* shown = g_filename_display_name(path.c_str());
  Glib::ustring name = shown;
  g_free(shown);
  return name;
}

// The error number comes in by value, as the calls that build the message may change errno.
[[noreturn]] void fail_errno(int code, const char* format, const std::string& path) {
  throw Glib::FileError(static_cast<Glib::FileError::Code>(g_file_error_from_errno(code)),
                        Glib::ustring::compose(format, shown_name(path), g_strerror(code)));
}

[[noreturn]] void refuse(const Glib::ustring& message) {
  throw Glib::FileError(Glib::FileError::INVALID_ARGUMENT, message);
}

Glib::ustring not_regular(const std::string& path) {
  return Glib::ustring::compose(_("%1 is not a regular file and is not read."), shown_name(path));
}

Glib::ustring too_large(const std::string& path, std::size_t largest) {
  return Glib::ustring::compose(_("%1 is larger than %2 MiB and is not read."), shown_name(path),
                                largest / (1024 * 1024));
}

// Closes the descriptor on every way out, the throws included. It must not be copied, or the same
// number would be closed twice.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void RegularFile::check(const std::string& path) {
  GStatBuf st;
  if (g_stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  throw Glib::Error(G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, not_regular(path));
}

RegularFile::Content::~Content() {
  // Null for an empty file and for one that was read into m_copy, where there is nothing to unmap.
  if (m_data) munmap(const_cast<char*>(m_data), m_size);
}

std::unique_ptr<RegularFile::Content> RegularFile::map(const std::string& path, std::size_t largest) {
  // The constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<Content> content(new Content());
  {
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before the type test
    // can refuse it.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) fail_errno(errno, _("Failed to open file “%1”: %2"), path);
    struct stat st;
    if (fstat(file.fd, &st) != 0) fail_errno(errno, _("Failed to get attributes of file “%1”: %2"), path);
    if (!S_ISREG(st.st_mode)) refuse(not_regular(path));
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size > largest) refuse(too_large(path, largest));
    // mmap rejects a length of 0; text() then shows the empty m_copy.
    if (size == 0) return content;
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
    if (data != MAP_FAILED) {
      // The mapping outlives the descriptor, which closes as this block ends.
      content->m_data = static_cast<const char*>(data);
      content->m_size = size;
      return content;
    }
  }
  content->m_copy = read(path, largest);
  return content;
}

std::string RegularFile::read(const std::string& path, std::size_t largest) {
  return read_bounded(path, largest, true);
}

std::string RegularFile::read_head(const std::string& path, std::size_t size) {
  return read_bounded(path, size, false);
}

std::string RegularFile::read_bounded(const std::string& path, std::size_t largest, bool refuse_larger) {
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) fail_errno(errno, _("Failed to open file “%1”: %2"), path);
  struct stat st;
  if (fstat(file.fd, &st) != 0) fail_errno(errno, _("Failed to get attributes of file “%1”: %2"), path);
  if (!S_ISREG(st.st_mode)) refuse(not_regular(path));
  // An early refusal by the size the system reports; the test in the loop catches growth after
  // this point.
  if (refuse_larger && static_cast<std::size_t>(st.st_size) > largest) refuse(too_large(path, largest));
  std::string text;
  text.reserve(std::min(static_cast<std::size_t>(st.st_size), largest));
  char buffer[64 * 1024];
  while (true) {
    const ssize_t got =
        ::read(file.fd, buffer, std::min(sizeof buffer, largest - text.size() + (refuse_larger ? 1 : 0)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail_errno(errno, _("Failed to read from file “%1”: %2"), path);
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > largest) refuse(too_large(path, largest));
    text.append(buffer, static_cast<std::size_t>(got));
    if (!refuse_larger && text.size() == largest) break;
  }
  return text;
}

}  // namespace orvandel::model::core
