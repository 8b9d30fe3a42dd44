#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vossa/transform/ordered_merge.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::vossa::transform {

// A text column of a table whose rows are found by all their values, read a second time as its own
// bytes in the target's character set (supports::database::CarriedBytes): through the session's
// utf8mb4 two stored texts may read alike ('?' for what utf8mb4 has no character for).
struct CarriedColumn {
  std::size_t column = 0;    // the compared column
  std::size_t position = 0;  // where its bytes come in a row read
  std::string charset;       // the target column's
};

// How one table pair is read for its comparison: the columns compared (the source's under the
// target's names, in the target's order), what orders and pairs the rows of both sides, and how a
// row of the target is found again.
struct TableRead {
  // The two sides as the reads see them.
  struct Side {
    std::string schema, table;
    // character_set_results of the side's session (empty: each column its own); the bytes of a text
    // its server sorts by (max_sort_length).
    std::string charset;
    std::size_t sort_length = 0;
  };
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  Side source, target;
  Pairs pairs;
  // The select lists (the compared columns, then what only orders them) and the ORDER BY of each side.
  std::string source_columns, target_columns, source_order, target_order;
  MergeKey merge;
  // The positions of the columns that pair rows and find them.
  std::vector<std::size_t> key_positions;
  // Rows are found by the key (a primary key, or a unique key of NOT NULL columns); otherwise by all
  // their columns, each byte for byte.
  bool found_by_key = false;
  // The FLOAT columns of each side, read exactly (supports::database::ExactRead), by the names they
  // are read under, with the names they have in their table.
  std::map<std::string, std::string> source_rounded, target_rounded;
  // The texts whose own bytes order, pair and find the rows (only where rows are not found by a key).
  std::vector<CarriedColumn> carried;

  std::size_t shown() const { return pairs.size(); }
};

// Plans the read of a table pair whose compared columns are `pairs` (source, target). Rows pair by
// `keys` (target columns) when given, else by the target's primary key, else by all columns. A key
// that is unique in the target pairs rows that the target's key holds equal ('a' and 'A' in its
// collation, texts that share its prefix), whatever the source's collation, so that a key changed
// only in its letters is an update; any other pairs them by their bytes.
// `space_weight(charset, collation)` gives the weight of a space in a collation.
TableRead plan_table_read(const model::meta::MetaTable& source, const model::meta::MetaTable& target,
                          const TableRead::Pairs& pairs, const std::vector<std::string>& keys,
                          TableRead::Side source_side, TableRead::Side target_side,
                          const std::function<std::string(const std::string&, const std::string&)>& space_weight);

}  // namespace orvandel::vossa::transform
