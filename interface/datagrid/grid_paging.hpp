#pragma once

#include <cstdint>
#include <string>

namespace orvandel::interface::datagrid {

// Page arithmetic for the owners of paged grids. Offsets are 64-bit (a table may pass two billion
// rows) and a page of no rows is refused: it would never end a paged read.
class GridPaging {
public:
  GridPaging() = delete;

  // False for a page size below one.
  static bool valid_limit(int limit) { return limit > 0; }
  // The number of pages of `rows` rows, at least one.
  static int pages(std::int64_t rows, int limit);
  // The first row of a 1-based page.
  static std::int64_t offset(int page, int limit);
  // "LIMIT <limit> OFFSET <offset>"; empty for an invalid limit.
  static std::string limit_clause(int page, int limit);
};

}  // namespace orvandel::interface::datagrid
