#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvandel::vossa::supports::database {

// Turns one filter row of the user interface, "column<;>operator<;>value", into an SQL condition
// (without WHERE). The column is quoted part by part at each "."; a part given in the identifier
// quote (doubled inside) is one name, dots and all (`a.b`, t.`a.b`). Values become escaped string
// literals, and the pattern operators (CONTAINS, PREFIX, SUFFIX and their negations) match the typed
// text literally (%, _ and the backslash escaped for LIKE). Only a CUSTOMIZE row, whose value is a
// condition the user typed as SQL, goes in unchanged.
//
// Operators: "=", "!=", "<", "<=", ">", ">=" and any other word of letters, digits, blanks and the
// characters "=<>!" go between column and value as they are; "NULL", "!NULL", "EMPTY", "!EMPTY",
// "CONTAINS", "!CONTAINS", "PREFIX", "!PREFIX", "SUFFIX", "!SUFFIX", "REGEXP", "!REGEXP", "BETWEEN",
// "!BETWEEN" (two values split at ","), "IN", "!IN" (values split at ","), "CUSTOMIZE". A missing
// operator counts as "="; a missing value, or a missing second BETWEEN value, as the empty text; an
// operator with any other character gives the empty text (no condition).
class FilterParser {
public:
  using Escape = std::function<std::string(std::string_view)>;

  FilterParser() = delete;

  // `quote` quotes identifiers; `escape` escapes the content of a string literal.
  static std::string parse(std::string_view expression, char quote, const Escape& escape);
  // The condition of one operator for a column that is SQL already (a quoted name, an aggregate of
  // one); the value as in parse. An operator that gives no condition gives the empty text. With
  // `number` (a column of numbers) a value that reads as a decimal number (sign, digits, fraction,
  // exponent; blanks around it dropped) goes in bare, as the column's own literal; the patterns
  // still match the text.
  static std::string condition(const std::string& column, std::string_view operation, std::string_view value,
                               const Escape& escape, bool number = false);
  // A column reference as a user writes it, quoted part by part at each "." (see above).
  static std::string quote_column(std::string_view column, char quote);
};

}  // namespace orvandel::vossa::supports::database
