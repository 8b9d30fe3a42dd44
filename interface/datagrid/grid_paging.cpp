/*
 * Turns a row count, a page size and a 1-based page into a page count, a row offset and the SQL
 * clause that reads the page.
 */
#include "interface/datagrid/grid_paging.hpp"

#include <algorithm>
#include <climits>

namespace orvandel::interface::datagrid {

int GridPaging::pages(std::int64_t rows, int limit) {
  if (!valid_limit(limit) || rows <= 0) return 1;
  // Rounds up: 101 rows at 100 a page give 200 / 100 = 2.
  const std::int64_t count = (rows + limit - 1) / limit;
  return static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
}

std::int64_t GridPaging::offset(int page, int limit) {
  if (!valid_limit(limit) || page < 1) return 0;
  return static_cast<std::int64_t>(page - 1) * limit;
}

std::string GridPaging::limit_clause(int page, int limit) {
  if (!valid_limit(limit)) return {};
  return "LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset(page, limit));
}

}  // namespace orvandel::interface::datagrid
