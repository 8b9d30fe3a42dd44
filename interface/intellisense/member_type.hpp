#pragma once

#include <cstdint>

namespace orvandel::interface::intellisense {

// What a dictionary entry is (flags: the search view filters with a mask of them).
enum class MemberType : std::uint32_t {
  DATABASE = 1,
  SCHEMA = 2,
  TABLE = 4,
  VIEW = 8,
  COLUMN = 16,
  KEYWORD = 32,
  FUNCTION = 64,
  PROCEDURE = 128,
  VARIABLE = 256,
  MODULE = 512,
  PRAGMA = 1024,
};

}  // namespace orvandel::interface::intellisense
