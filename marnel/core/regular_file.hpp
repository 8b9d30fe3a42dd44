#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orvandel::model::core {

// The one door through which the program reads a file whole. A file the user names, or one that
// something else put where a settings file belongs, may be a pipe that waits for a writer for ever,
// a device that never ends or a file of gigabytes: such a file is refused by name, never read.
class RegularFile {
public:
  RegularFile() = delete;

  // What a file read whole may hold unless its reader says otherwise.
  static constexpr std::size_t LARGEST_FILE = 64 * 1024 * 1024;
  // What a file loaded into one value may hold: no server packet carries more.
  static constexpr std::size_t LARGEST_VALUE = 1024 * 1024 * 1024;

  // Throws Glib::Error (G_IO_ERROR_NOT_REGULAR_FILE) naming `path` when it names anything but a
  // regular file (a link is followed). A path that names nothing passes: its open tells that.
  static void check(const std::string& path);

  // The whole content of the regular file `path`, at most `largest` bytes. Throws Glib::FileError:
  // NOENT and the like as the system says, INVAL for anything but a regular file or a larger one.
  // The open does not wait on a pipe, and a file that grows while it is read is held to the bound.
  static std::string read(const std::string& path, std::size_t largest = LARGEST_FILE);

  // The first `size` bytes of the regular file `path` (fewer when it is shorter), for a reader that
  // only looks at its head. Throws as read() does, never for the file's size.
  static std::string read_head(const std::string& path, std::size_t size);

  // The whole content of a regular file, seen where the system keeps its pages (mapped) instead of
  // copied: a file just written is still cached, and seeing it costs a fraction of reading it.
  class Content {
  public:
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    std::string_view text() const { return m_data ? std::string_view(m_data, m_size) : std::string_view(m_copy); }

  private:
    friend class RegularFile;
    Content() = default;

    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_copy;
  };
  // The content of `path` as read() takes it, refused and thrown as read() does; a file the system
  // cannot map is read instead.
  static std::unique_ptr<Content> map(const std::string& path, std::size_t largest = LARGEST_FILE);

private:
  static std::string read_bounded(const std::string& path, std::size_t largest, bool refuse_larger);
};

}  // namespace orvandel::model::core
