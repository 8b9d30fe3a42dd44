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
  // Binary strings compare byte by byte with no padding; utf8mb4 holds the text of any column's
  // character set, and the literal's bytes whatever the session's.
  return sql + " AND CAST(CONVERT(" + quoted + " USING utf8mb4) AS BINARY)=CAST(CONVERT(" + literal +
         " USING utf8mb4) AS BINARY)";
}

}  // namespace orvandel::vossa::supports::database
