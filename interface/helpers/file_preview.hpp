#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

namespace Gtk {
class StringList;
}

namespace orvandel::interface::helpers {

// What the file choosers that show a file before it is read (a script, an import) share.
class FilePreview {
public:
  FilePreview() = delete;

  // Appends every character encoding the editor knows to `names` (as shown) and returns their
  // charset names, in the same order.
  static std::vector<std::string> fill_encodings(Gtk::StringList& names);
  // At most `size` bytes of the file read in `charset`, converted to UTF-8 (a character may be cut
  // at the end). Throws Glib::Error.
  static std::string read_head(const std::string& path, const std::string& charset, std::size_t size);
};

}  // namespace orvandel::interface::helpers
