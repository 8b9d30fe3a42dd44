#pragma once

#include <cstdint>
#include <string>

namespace orvandel::tests {

// A valid PNG of `side` x `side` black pixels, one bit each: 30000 a side is 110 KB of file and 900
// million pixels.
std::string black_png(std::uint32_t side);

}  // namespace orvandel::tests
