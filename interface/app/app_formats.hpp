#pragma once

#include <map>
#include <string>

namespace orvandel::interface::app {

// The text formats offered for copying, exporting and importing: format key -> translated label.
// Each call builds a new map.
class AppFormats {
public:
  AppFormats() = delete;
  using Map = std::map<std::string, std::string>;

  static Map plains();
  static Map exports();
  static Map imports();
};

}  // namespace orvandel::interface::app
