#pragma once

#include <array>

namespace orvandel::interface::app {

// Credit lists (not shown by the about dialog).
class Attributes {
public:
  Attributes() = delete;
  static const std::array<const char*, 1> ARTISTS;
  static const std::array<const char*, 1> AUTHORS;
  static const std::array<const char*, 1> DOCUMENTERS;
};

}  // namespace orvandel::interface::app
