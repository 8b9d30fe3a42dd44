#pragma once

#include <string>
#include <string_view>

namespace orvandel::interface::helpers {

// What a style sheet would have the toolkit open by itself. The toolkit reads what a sheet imports
// or draws (`@import`, `url()`, the strings of `image()`) by their names, with no bound and waiting
// on a pipe: a sheet the user keeps may name only the program's own resources ("resource:").
class StyleSheetGate {
public:
  StyleSheetGate() = delete;

  // The first name in `css` past the gate, quoted as written ("url(file:///dev/zero)"), or an escape
  // outside a string (which may spell either); empty when the sheet names nothing else.
  static std::string named_outside(std::string_view css);

  // A background the user chose (CSS declarations naming a picture by its "file:" URI), its
  // pictures put in as the bytes the file gate read, once ImageCache::check_size has taken them: the
  // toolkit then decodes them from memory. Throws Glib::Error for a name of anything else, or what
  // the gate or the check refused.
  static std::string with_pictures_inlined(std::string_view declarations);
};

}  // namespace orvandel::interface::helpers
