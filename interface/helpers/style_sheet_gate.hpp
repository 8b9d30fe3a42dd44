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
};

}  // namespace orvandel::interface::helpers
