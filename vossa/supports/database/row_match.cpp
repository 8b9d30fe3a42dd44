#include "vossa/supports/database/row_match.hpp"

#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::supports::database {

bool RowMatch::by_collation(model::data::DataType type) {
  using model::data::DataType;
  switch (type) {
    case DataType::ENUM:
    case DataType::LOOKUP:
    case DataType::SET:
    case DataType::STRING:
    case DataType::FIXED_STRING:
    case DataType::LONG_STRING:
    case DataType::XML:
    case DataType::JSON:
    case DataType::CHOICE: return true;
    default: return false;
  }
}

std::string RowMatch::condition(const std::string& quoted, model::data::DataType type, const std::string& literal) {
  if (builder_text::iequals(literal, "NULL")) return quoted + " IS NULL";
  std::string sql = quoted + "=" + literal;
  if (!by_collation(type)) return sql;
  // Binary strings compare byte by byte with no padding: the column's text in its own character
  // set (CONCAT gives an INET6 or a UUID as its text, not its stored bytes), and the literal's in
  // that character set (joined to the column's text, a literal takes its character set). A detour
  // through another character set makes '?' of what that one cannot hold, so that texts of other
  // bytes compare equal, and a strict session's UPDATE fails on such a row.
  return sql + " AND CAST(CONCAT(" + quoted + ") AS BINARY)=CAST(CONCAT(LEFT(" + quoted + ", 0), " + literal +
         ") AS BINARY)";
}

std::string RowMatch::bytes_condition(const std::string& quoted, std::string_view bytes) {
  std::string sql = "CAST(" + quoted + " AS BINARY)=X'";
  builder_text::append_hex(sql, bytes);
  return sql + "'";
}

}  // namespace orvandel::vossa::supports::database
