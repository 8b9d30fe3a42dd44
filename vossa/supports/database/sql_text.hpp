#pragma once

#include <cstddef>
#include <initializer_list>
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
  // The escaping rules of the client library for a string literal's content, for a connection in the
  // default mode: NUL, LF, CR, quote, double quote, backslash and ^Z get a backslash (the text,
  // without the surrounding quotes). The provider's escaper, without a session.
  static std::string escape_string(std::string_view text);
  // `text` with LIKE's own wildcards and escape character (%, _ and backslash) escaped, so that the
  // pattern matches the text literally; still to be escaped as a string literal.
  static std::string escape_like(std::string_view text);
  // The end of the quoted text that starts at `start` (its quote character): one past the closing
  // quote, or the end of `sql` when it is not closed. A doubled quote stays inside, and with
  // `backslash_escapes` so does the character after a backslash.
  static std::size_t quoted_end(std::string_view sql, std::size_t start, bool backslash_escapes);

  // An sql_mode text ("ANSI,STRICT_TRANS_TABLES") without the flags `flags` names (upper case),
  // the others in their order, joined by ",".
  static std::string sql_mode_without(std::string_view mode, std::initializer_list<std::string_view> flags);

  // An account name user@host split at its last "@" into user and host; without "@" the host is "%".
  static std::pair<std::string, std::string> split_account(std::string_view name);

  // `sql` with the secrets of account and server statements replaced by ***, for logs and displays:
  // the string after IDENTIFIED ... BY / AS / USING / REPLACE, after PASSWORD (also PASSWORD(...),
  // PASSWORD = and any ..._PASSWORD =), after SET PASSWORD ... = and after KEY, and every string in
  // the arguments after the first of AES_ENCRYPT, AES_DECRYPT, DES_ENCRYPT, DES_DECRYPT, ENCODE and
  // DECODE (the key). A secret's introducer (_utf8mb4, N, X, B) and the strings right after it, which
  // the server joins to it ('a' 'b'), go with it. Quotes, comments and escapes are honoured, so a
  // secret that holds a quote is masked whole.
  static std::string mask_secrets(std::string_view sql);
  // A server's error text about `sql` with its secrets masked: the statement a parse error echoes
  // ("near '...' at line N") as above, and every secret of `sql` wherever the text repeats it.
  static std::string mask_error(std::string_view message, std::string_view sql = {});
  // `sql` as a log shows it: up to `limit` bytes (a whole UTF-8 character last) with their secrets
  // masked, then, when cut, how long it was. Only what is kept is read, so that a statement of
  // megabytes costs no more to log than its head.
  static std::string cut_for_log(std::string_view sql, std::size_t limit);
};

}  // namespace orvandel::vossa::supports::database
