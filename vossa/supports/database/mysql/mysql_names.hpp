#pragma once

#include <string>
#include <string_view>

namespace orvandel::vossa::supports::database::mysql {

// How a name goes into a statement typed for a MySQL or MariaDB server so that the server reads it
// back as that name: bare where it can, else between backquotes. Backquotes read as a name in every
// SQL mode (ANSI_QUOTES only adds the double quote), so they are the one quoting. Letter case is no
// reason to quote: the server folds or keeps a name's case alike written bare or quoted.
class MySQLNames {
public:
  // Whose words a server reserves; ANY: both's, for a server not known yet.
  enum class Dialect { ANY, MYSQL, MARIADB };

  MySQLNames() = delete;

  // Whether `word` (any letter case) is one the dialect reads as a keyword, a value or a character
  // set introducer (_binary, _utf8mb4) rather than a name, in some place a name goes (FROM, WHERE, a
  // select list, a column list).
  static bool is_reserved(std::string_view word, Dialect dialect);
  // Whether `name` written bare would not read as itself: empty, a reserved word, a character
  // outside [0-9A-Za-z_$] and U+0080..U+FFFF, read as a number (digits alone, digits then an
  // exponent, 0x..., 0b...), or beginning with "$", which newer servers warn about.
  static bool needs_quotes(std::string_view name, Dialect dialect);
  // `name` bare, or backquoted (a backquote inside doubled) where it needs it.
  static std::string written(std::string_view name, Dialect dialect);
};

}  // namespace orvandel::vossa::supports::database::mysql
