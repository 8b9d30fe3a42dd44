#pragma once

#include <string>

namespace orvandel::interface::helpers {

// File names made from names the user does not control (objects, servers, profiles).
class PathHelper {
public:
  PathHelper() = delete;

  // `name` as one path component: separators and NUL become "_", leading dots go (no hidden file,
  // no ".."), and an empty result is "_".
  static std::string safe_component(const std::string& name);
};

}  // namespace orvandel::interface::helpers
