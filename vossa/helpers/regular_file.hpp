#pragma once

#include <string>

namespace orvandel::vossa::helpers {

// A file the user names is read whole or to its end; a pipe may wait for a writer for ever and a
// device may never end. Where reading such a file is not the job, it is refused by name.
class RegularFile {
public:
  RegularFile() = delete;

  // Throws Glib::Error (G_IO_ERROR_NOT_REGULAR_FILE) naming `path` when it names anything but a
  // regular file (a link is followed). A path that names nothing passes: its open tells that.
  static void check(const std::string& path);
};

}  // namespace orvandel::vossa::helpers
