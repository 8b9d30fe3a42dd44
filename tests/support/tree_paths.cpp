#include "tests/support/tree_paths.hpp"

namespace orvandel::tests {

const char* source_dir() { return ORVANDEL_TREE_SOURCE_DIR; }

const char* binary_dir() { return ORVANDEL_TREE_BINARY_DIR; }

}  // namespace orvandel::tests
