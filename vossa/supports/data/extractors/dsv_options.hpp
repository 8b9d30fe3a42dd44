#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vossa/contracts/data/option_map.hpp"

namespace orvandel::vossa::supports::data::extractors {

// The delimited-text settings, read the same way by the writer and the reader so that what one
// writes the other reads back unchanged: fields holding a delimiter, a quote or a line break are
// quoted with the escapes doubled, a text equal to the null text is quoted, and only an unquoted
// field equal to the null text is NULL.
struct DsvOptions {
  std::string row_prefix;              // "ROW_PREFIX", before every line
  std::string row_suffix;              // "ROW_SUFFIX", before every row delimiter
  std::string null_value;              // "NULL_VALUE"
  bool has_header = true;              // "HAS_HEADER"
  std::string column_delimiter = ",";  // "DELIMITER_COLUMN"
  std::string row_delimiter = "\n";    // "DELIMITER_ROWNEW"
  // "QUOTE_LEFT", "QUOTE_RIGHT", "ESCAPE_LEFT" and "ESCAPE_RIGHT" when all four are given, else the
  // first set of "QUOTATION_LIST" ("left-right-escape left-escape right"); the double quote, escaped
  // by doubling, unless a complete set is given.
  std::string quote_left = "\"";
  std::string quote_right = "\"";
  std::string escape_left = "\"\"";
  std::string escape_right = "\"\"";
  bool quote_always = false;  // "QUOTATION_TIME" "always"; otherwise only where needed
  bool transpose = false;     // "TRANSPOSE": no header line, column 0 left out

  static DsvOptions resolve(const contracts::data::OptionMap& options);
  // The pieces between the separators, empty ones kept ("QUOTATION_LIST", "COLUMNS").
  static std::vector<std::string> split(const std::string& text, char separator);

  // Appends the field for a non-null text: quoted and escaped where needed.
  void append_field(std::string& line, std::string_view text) const;
  bool needs_quotes(std::string_view text) const;

private:
  void prepare();

  std::array<bool, 256> m_special{};
};

}  // namespace orvandel::vossa::supports::data::extractors
