#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvandel::vossa::helpers {

// Splits an SQL script into statements the way a client does: it knows quotes, backquotes,
// comments, `DELIMITER` lines and the BEGIN ... END bodies of stored programs, so nothing is
// split at a ";" that does not end a statement.
class SqlSplitter {
public:
  struct Piece {
    std::string text;             // the statement, trimmed, without its delimiter
    std::size_t offset;           // byte offset of the statement's first character in the script
    std::string delimiter = ";";  // the delimiter in force where the statement stands
  };

  SqlSplitter() = delete;

  static std::vector<Piece> split_pieces(std::string_view script);
  static std::vector<std::string> split(std::string_view script);
  // True when the script holds a DELIMITER line, which only a client understands.
  static bool has_delimiter_command(std::string_view script);
  // True when the end of `text` lies inside a string literal ('...' or "...") or a comment; a
  // backquoted name is neither.
  static bool ends_in_literal_or_comment(std::string_view text);
};

}  // namespace orvandel::vossa::helpers
