#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace orvandel::vossa::supports::database {

// Small pieces of SQL text shared by the connection, the statement texts and the formatter.
class SqlText {
public:
  SqlText() = delete;

  // `name` in `quote` characters, each quote character inside doubled.
  static std::string quote_identifier(std::string_view name, char quote = '`');
  // The escaping rules of the client library for a string literal's content: NUL, LF, CR, quote,
  // double quote, backslash and ^Z get a backslash (the text, without the surrounding quotes).
  static std::string escape_string(std::string_view text);
  // `text` with LIKE's own wildcards and escape character (%, _ and backslash) escaped, so that the
  // pattern matches the text literally; still to be escaped as a string literal.
  static std::string escape_like(std::string_view text);
  // The end of the quoted text that starts at `start` (its quote character): one past the closing
  // quote, or the end of `sql` when it is not closed. A doubled quote stays inside, and with
  // `backslash_escapes` so does the character after a backslash.
  static std::size_t quoted_end(std::string_view sql, std::size_t start, bool backslash_escapes);

  // An account name user@host split at its last "@" into user and host; without "@" the host is "%".
  static std::pair<std::string, std::string> split_account(std::string_view name);

  // `sql` with the secrets of account and server statements replaced by ***, for logs and displays:
  // the string after IDENTIFIED ... BY / AS / USING / REPLACE, after PASSWORD (also PASSWORD(...),
  // PASSWORD = and any ..._PASSWORD =), after SET PASSWORD ... = and after KEY. Quotes, comments and
  // escapes are honoured, so a secret that holds a quote is masked whole.
  static std::string mask_secrets(std::string_view sql);
};

}  // namespace orvandel::vossa::supports::database
