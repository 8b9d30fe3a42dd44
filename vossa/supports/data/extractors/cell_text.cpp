/*
 * Gives the text of table cells for export, choosing the way to read each column once, from its
 * type, so that get() needs no type tests per cell. Converted texts share one scratch string,
 * which the next conversion overwrites.
 */
#include "vossa/supports/data/extractors/cell_text.hpp"

#include "marnel/data/bit_text.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::supports::data::extractors {

using model::data::DataType;

// Only a reference to the model is kept, so the model must outlive this object. BIT is tested
// before the binary kinds because its text is decimal, not hexadecimal.
CellText::CellText(const model::data::TableModel& model, bool for_sql) : m_model(model) {
  for (const auto& column : model.get_columns()) {
    DataType type = column->get_data_type();
    // The store keeps the bytes of binary and spatial cells; their text is made from the bytes. SQL
    // takes a geometry's bytes, which hold its SRID.
    m_kinds.push_back(type == DataType::BIT                           ? Kind::BIT
                      : model::data::is_binary_type(type)             ? Kind::HEX
                      : model::data::is_spatial_type(type) && for_sql ? Kind::HEX
                      : model::data::is_spatial_type(type)            ? Kind::VALUE
                                                                      : Kind::STORED);
  }
}

std::optional<std::string_view> CellText::get(std::size_t column, guint row) {
  // A column past the known ones takes the value path, where a missing value becomes nullopt.
  Kind kind = column < m_kinds.size() ? m_kinds[column] : Kind::VALUE;
  if (kind == Kind::VALUE) {
    auto value = m_model.get_value_at(column, row);
    if (!value || value->get_is_null()) return std::nullopt;
    m_scratch = value->to_string();
    return std::string_view(m_scratch);
  }
  auto stored = m_model.get_text_at(column, row);
  // NULL leaves here before any conversion, and a STORED text is passed on without a copy.
  if (!stored || kind == Kind::STORED) return stored;
  m_scratch = kind == Kind::BIT ? model::data::bit_text::text_of(*stored) : database::builder_text::to_hex(*stored);
  return std::string_view(m_scratch);
}

}  // namespace orvandel::vossa::supports::data::extractors
