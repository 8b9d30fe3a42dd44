/*
 * Helpers shared by the log tests: a temporary folder and a time zone setting that are both undone
 * by their destructors, and a splitter that turns log text into lines. Declare a ScratchFolder
 * before the objects that write into it, so that it is destroyed after them.
 */
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

namespace orvandel::tests {

// A folder of its own under the temporary folder, removed with its files.
class ScratchFolder {
public:
  ScratchFolder() {
    gchar* path = g_dir_make_tmp("orvandel-log-XXXXXX", nullptr);
    // g_dir_make_tmp() returns null on failure, which leaves the path empty; g_free() accepts
    // null.
    m_path = path ? path : "";
    g_free(path);
  }
  ~ScratchFolder() {
    // This removes plain files and empty folders. A test that fills a subfolder has to empty it
    // itself, or both folders stay behind.
    for (const auto& name : names()) g_remove(file(name).c_str());
    g_rmdir(m_path.c_str());
  }
  // Two copies would each try to remove the same folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return Glib::build_filename(m_path, name); }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    Glib::Dir dir(m_path);
    for (const std::string name : dir) result.push_back(name);
    return result;
  }
  void write(const std::string& name, const std::string& text) const { Glib::file_set_contents(file(name), text); }
  std::string read(const std::string& name) const { return read_file(file(name)); }

  // A file that cannot be read gives an empty string, so callers cannot tell a missing file from
  // an empty one.
  static std::string read_file(const std::string& path) {
    try {
      return Glib::file_get_contents(path);
    } catch (const Glib::Error&) {
      return {};
    }
  }

private:
  std::string m_path;
};

// Lets a test pin the local time zone; the previous one comes back at the end of the scope.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied because g_setenv() may invalidate the pointer. m_had tells a
    // variable that was unset from one set to an empty string.
    if (const char* old = g_getenv("TZ")) m_old = old, m_had = true;
    g_setenv("TZ", zone, TRUE);
  }
  ~ScopedTimeZone() {
    if (m_had) g_setenv("TZ", m_old.c_str(), TRUE);
    else g_unsetenv("TZ");
  }

private:
  std::string m_old;
  bool m_had = false;
};

// Text after the last newline is dropped, so "a\nb" yields just "a"; an empty line in the middle
// is kept as an empty string.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace orvandel::tests
