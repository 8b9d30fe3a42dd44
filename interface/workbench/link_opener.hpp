#pragma once

#include <string>

namespace orvandel::interface::workbench {

// Opens web addresses in the user's browser: only http, https and mailto addresses leave the program.
class LinkOpener {
public:
  LinkOpener() = delete;

  static bool is_openable(const std::string& uri);
  // Logs "open url failed: %s" when the address is refused or cannot be opened.
  static bool open(const std::string& uri);
};

}  // namespace orvandel::interface::workbench
