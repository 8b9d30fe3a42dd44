#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace orvandel::model::data {
class TableModel;
}

namespace orvandel::vossa::supports::data::extractors {

// Reads the cells of a table model as the exporters write them: a value's own text, binary kinds
// in hexadecimal, BIT in decimal and spatial kinds as well-known text (for SQL their stored bytes in
// hexadecimal), as the values' to_string() gives them, but without making a value object for the
// common kinds.
class CellText {
public:
  explicit CellText(const model::data::TableModel& model, bool for_sql = false);

  // The text of the cell, nullopt for NULL (and for a cell the row does not have). The view stays
  // valid until the next call.
  std::optional<std::string_view> get(std::size_t column, guint row);

private:
  enum class Kind : char { STORED, HEX, BIT, VALUE };

  const model::data::TableModel& m_model;
  std::vector<Kind> m_kinds;
  std::string m_scratch;
};

}  // namespace orvandel::vossa::supports::data::extractors
