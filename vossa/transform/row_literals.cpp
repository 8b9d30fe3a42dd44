#include "vossa/transform/row_literals.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "marnel/data/data_type.hpp"
#include "qandro/supports/literal_escape.hpp"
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

// Whether a text needs escaping, and whether it holds a byte above 0x7F (whose escaping may depend
// on the character set).
struct Escaping {
  bool needed = false;
  bool wide = false;
};

Escaping escaping_of(std::string_view text) {
  Escaping found;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    found.needed = found.needed || escaped_bytes[byte];
    found.wide = found.wide || byte >= 0x80;
  }
  return found;
}

char* write_bytes(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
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
  m_whole_rows = std::none_of(m_kinds.begin(), m_kinds.end(), [](Kind kind) { return kind == Kind::OTHER; });
}

char* RowLiterals::write_text(char* out, std::string_view text) const {
  *out++ = '\'';
  const Escaping escaping = escaping_of(text);
  if (!escaping.needed) {
    out = write_bytes(out, text);
  } else if (m_builder.get_for_script() && !escaping.wide) {
    // Without a byte above 0x7F the escaping is the same in every character set.
    out = providers::supports::write_script_literal_ascii(out, text);
  } else {
    thread_local std::string escaped;
    escaped.clear();
    if (m_builder.get_for_script()) m_target.append_escaped_script(escaped, text);
    else m_target.append_escaped(escaped, text);
    out = write_bytes(out, escaped);
    // A thread keeps no long value's copy.
    if (escaped.capacity() > (1 << 16)) std::string().swap(escaped);
  }
  *out++ = '\'';
  return out;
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
  if (m_whole_rows) {
    write_row(out, row, separator);
    return;
  }
  out += '(';
  for (std::size_t i = 0; i < m_kinds.size(); ++i) {
    if (i > 0) out.append(separator);
    append(
        out, i,
        row.values[i] ? std::optional<std::string_view>(std::in_place, row.values[i], row.lengths[i]) : std::nullopt);
  }
  out += ')';
}

// The row's room is made once, for the longest its literals can be (every byte escaped or in hex),
// and the literals written into it: a row of many small values costs no growth check per piece. A
// usual row is made in a buffer of the thread's, kept in its cache and never cleared, and copied
// whole; a long one in `out` itself.
void RowLiterals::write_row(std::string& out, const providers::contracts::IDataReader::Row& row,
                            std::string_view separator) const {
  constexpr std::size_t row_buffer_bytes = 64 << 10;
  thread_local std::string row_buffer(row_buffer_bytes, '\0');
  const std::size_t count = m_kinds.size();
  std::size_t room = 2 + separator.size() * count;
  for (std::size_t i = 0; i < count; ++i) room += row.values[i] ? 2 * row.lengths[i] + 3 : 4;
  const bool in_place = room > row_buffer_bytes;
  const std::size_t start = out.size();
  if (in_place) out.resize(start + room);
  char* const begin = in_place ? out.data() + start : row_buffer.data();
  char* at = begin;
  *at++ = '(';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) at = write_bytes(at, separator);
    if (!row.values[i]) {
      at = write_bytes(at, "NULL");
      continue;
    }
    const std::string_view text(row.values[i], row.lengths[i]);
    switch (m_kinds[i]) {
      case Kind::BYTES:
        *at++ = 'X';
        *at++ = '\'';
        at = supports::database::builder_text::write_hex(at, text);
        *at++ = '\'';
        break;
      case Kind::NUMBER:
        if (helpers::DatabaseHelper::goes_in_bare(m_types[i], text)) at = write_bytes(at, text);
        else at = write_text(at, text);
        break;
      case Kind::TEXT:
      case Kind::OTHER: at = write_text(at, text); break;
    }
  }
  *at++ = ')';
  if (in_place) out.resize(static_cast<std::size_t>(at - out.data()));
  else out.append(begin, static_cast<std::size_t>(at - begin));
}

}  // namespace orvandel::vossa::transform
