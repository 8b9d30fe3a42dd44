#pragma once

#include <array>

namespace orvandel::interface::app {

// The icon of each kind of database object, indexed by the kind number the meta models give.
class AppIcons {
public:
  AppIcons() = delete;
  static const std::array<const char*, 47> DBOBJECTS;

  // The icon of a kind number; "image-missing-symbolic" outside the table.
  static const char* for_kind(int kind);
};

}  // namespace orvandel::interface::app
