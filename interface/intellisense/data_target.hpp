#pragma once

#include <cstdint>

namespace orvandel::interface::intellisense {

// Where a dictionary entry came from (flags: `DataHost::clean` takes a mask of them).
enum class DataTarget : std::int8_t {
  KEYWORDS = 1,
  STANDARD = 2,
  STRUCTURE = 4,
  CUSTOMIZE = 8,
  TEMPORARY = 16,
};

}  // namespace orvandel::interface::intellisense
