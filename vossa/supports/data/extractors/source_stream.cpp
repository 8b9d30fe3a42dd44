#include "vossa/supports/data/extractors/source_stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <giomm/error.h>
#include <giomm/file.h>
#include <giomm/memoryinputstream.h>
#include <glibmm/convert.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

namespace orvandel::vossa::supports::data::extractors {

namespace {

// How long a read waits on the file before it looks at its stop again.
constexpr int stop_poll_ms = 100;

// A file read without ever blocking: a read that finds nothing yet waits on the file a little at a
// time, and ends as at the end of the file once the stop is cancelled.
class StoppableFileStream : public Gio::InputStream {
public:
  static Glib::RefPtr<Gio::InputStream> open(const std::string& path, const Glib::RefPtr<Gio::Cancellable>& stop) {
    // Not blocking, so that opening a pipe no writer has opened yet does not wait either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(errno, _("Error opening file %1: %2"), path);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      throw Gio::Error(Gio::Error::IS_DIRECTORY, _("Can’t open directory"));
    }
    return Glib::make_refptr_for_instance(new StoppableFileStream(fd, path, stop));
  }
  ~StoppableFileStream() override {
    if (m_fd >= 0) ::close(m_fd);
  }

protected:
  gssize read_vfunc(void* buffer, gsize count, const Glib::RefPtr<Gio::Cancellable>& cancellable) override {
    while (true) {
      if (m_stop->is_cancelled()) return 0;
      if (cancellable && cancellable->is_cancelled())
        throw Gio::Error(Gio::Error::CANCELLED, _("Operation was cancelled"));
      // Asked first: a pipe no writer has opened yet reads as ended, though one may still come.
      pollfd wait{m_fd, POLLIN, 0};
      const int ready = ::poll(&wait, 1, stop_poll_ms);
      if (ready < 0 && errno != EINTR) fail(errno, _("Error reading from file %1: %2"), m_path);
      if (ready <= 0) continue;
      const ssize_t got = ::read(m_fd, buffer, count);
      if (got >= 0) return got;
      if (errno != EINTR && errno != EAGAIN) fail(errno, _("Error reading from file %1: %2"), m_path);
    }
  }
  bool close_vfunc(const Glib::RefPtr<Gio::Cancellable>&) override {
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0) fail(errno, _("Error closing file %1: %2"), m_path);
    return true;
  }

private:
  StoppableFileStream(int fd, std::string path, const Glib::RefPtr<Gio::Cancellable>& stop)
      : Glib::ObjectBase("OrvandelStoppableFileStream"), m_fd(fd), m_path(std::move(path)), m_stop(stop) {}

  [[noreturn]] static void fail(int code, const char* message, const std::string& path) {
    throw Gio::Error(static_cast<Gio::Error::Code>(g_io_error_from_errno(code)),
                     Glib::ustring::compose(message, Glib::filename_display_name(path), g_strerror(code)));
  }

  int m_fd;
  std::string m_path;
  Glib::RefPtr<Gio::Cancellable> m_stop;
};

}  // namespace

Glib::RefPtr<Gio::InputStream> open_option_file(const contracts::data::OptionMap& options,
                                                const Glib::RefPtr<Gio::Cancellable>& stop) {
  auto filename = options.find("FILENAME");
  if (filename == options.end())
    throw Gio::Error(Gio::Error::INVALID_ARGUMENT, _("no file to read: the option FILENAME is not set"));
  if (stop) return StoppableFileStream::open(filename->second, stop);
  return Gio::File::create_for_path(filename->second)->read();
}

Glib::RefPtr<Gio::InputStream> open_text(const std::string& text) {
  auto stream = Gio::MemoryInputStream::create();
  stream->add_bytes(Glib::Bytes::create(text.data(), text.size()));
  return stream;
}

}  // namespace orvandel::vossa::supports::data::extractors
