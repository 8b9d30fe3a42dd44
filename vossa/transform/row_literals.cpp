#include "vossa/transform/row_literals.hpp"

#include <array>

#include "marnel/data/data_type.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/transform/row_copy.hpp"

namespace orvandel::vossa::transform {

using model::data::DataType;

namespace {

// The bytes the escaping of a string literal may touch, whatever the character set: all below 0x80,
// so a text without them is escaped to itself in every character set.
constexpr std::array<bool, 256> escaped_bytes = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'\0', '\n', '\r', '\\', '\'', '"', '\x1a'}) table[c] = true;
  return table;
}();

bool needs_escape(std::string_view text) {
  for (char c : text)
    if (escaped_bytes[static_cast<unsigned char>(c)]) return true;
  return false;
}

}  // namespace

RowLiterals::RowLiterals(const std::vector<DataType>& types, const contracts::database::IBuildable& builder,
                         contracts::database::IConnection& target)
    : m_types(types), m_builder(builder), m_target(target) {
  m_kinds.reserve(types.size());
  for (DataType type : types) {
    // BIT is compared as a number, and a FLOAT's text may hold more digits than the FLOAT: their
    // literals are the builder's.
    if (type == DataType::RAW || type == DataType::BIT || type == DataType::FLOAT) m_kinds.push_back(Kind::OTHER);
    else if (model::data::is_binary_type(type) || model::data::is_spatial_type(type)) m_kinds.push_back(Kind::BYTES);
    // The kinds whose values may go in bare: a number does for each.
    else if (helpers::DatabaseHelper::goes_in_bare(type, "0")) m_kinds.push_back(Kind::NUMBER);
    else m_kinds.push_back(Kind::TEXT);
  }
}

void RowLiterals::append_text(std::string& out, std::string_view text) const {
  out += '\'';
  if (!needs_escape(text)) out.append(text);
  else if (m_builder.get_for_script()) m_target.append_escaped_script(out, text);
  else m_target.append_escaped(out, text);
  out += '\'';
}

void RowLiterals::append(std::string& out, std::size_t column, std::optional<std::string_view> text) const {
  if (!text) {
    out.append("NULL", 4);
    return;
  }
  switch (m_kinds[column]) {
    case Kind::BYTES:
      out.append("X'", 2);
      supports::database::builder_text::append_hex(out, *text);
      out += '\'';
      break;
    case Kind::NUMBER:
      // Only a number goes in bare; the server gives nothing else for these kinds, but a string is safe.
      if (helpers::DatabaseHelper::goes_in_bare(m_types[column], *text)) out.append(*text);
      else append_text(out, *text);
      break;
    case Kind::OTHER: out += RowCopy::literal(m_builder, m_types[column], text); break;
    case Kind::TEXT: append_text(out, *text); break;
  }
}

void RowLiterals::append_row(std::string& out, const providers::contracts::IDataReader::Row& row,
                             std::string_view separator) const {
  out += '(';
  for (std::size_t i = 0; i < m_kinds.size(); ++i) {
    if (i > 0) out.append(separator);
    append(
        out, i,
        row.values[i] ? std::optional<std::string_view>(std::in_place, row.values[i], row.lengths[i]) : std::nullopt);
  }
  out += ')';
}

}  // namespace orvandel::vossa::transform
