#pragma once

#include <string>
#include <string_view>

#include "marnel/data/data_type.hpp"

namespace orvandel::vossa::supports::database {

// How a statement finds a stored row by the values it holds (a row without a key, a copy as SQL,
// an import's delete). A text column's `=` follows its collation and PAD SPACE, under which 'A' = 'a',
// 'x' = 'x ' and 'e' = 'é': such a comparison would land on whichever of those rows the scan meets
// first.
class RowMatch {
public:
  RowMatch() = delete;

  // The condition that column `quoted` holds exactly the value `literal` (a literal of a value of
  // kind `type`, as compared_literal makes it; "NULL" for none): IS NULL for none; the collation's
  // `=` (which an index serves) and, for text, the same bytes: the column's own, and the literal's
  // in the column's character set.
  static std::string condition(const std::string& quoted, model::data::DataType type, const std::string& literal);
  // The condition that text column `quoted` holds `bytes` in its own character set, as
  // CarriedBytes::item read them: the one exact form for a text its reading made '?' of.
  static std::string bytes_condition(const std::string& quoted, std::string_view bytes);
  // Whether values of kind `type` compare under a collation, equal to values of other characters.
  static bool by_collation(model::data::DataType type);
};

}  // namespace orvandel::vossa::supports::database
