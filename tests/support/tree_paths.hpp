#pragma once

// The source and build folders of this checkout, known when the tests run rather than baked into
// every test file, so that objects compiled in one checkout serve another from the compiler cache.
// Test files get this header through the compiler's -include.

namespace orvandel::tests {
const char* source_dir();
const char* binary_dir();
}  // namespace orvandel::tests

#define ORVANDEL_SOURCE_DIR (::orvandel::tests::source_dir())
#define ORVANDEL_BINARY_DIR (::orvandel::tests::binary_dir())
