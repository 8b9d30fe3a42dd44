/*
 * Reads what MySQL and MariaDB servers say about their own objects (version strings, column
 * defaults, SHOW CREATE statements, partition rows) and breaks it into parts, or builds SQL
 * clauses back out of such parts. The file-local helpers work as a small scanner: they share a
 * text and a `pos` passed by reference, and each successful read leaves `pos` where the next one
 * starts, so the order of calls follows the order of the statement. parse_create_view reads with
 * take_word, take_option and read_part, while created_body goes token by token with skip_gap,
 * next_token and pass_word. No state is kept between calls. Text that doesn't have the expected
 * shape mostly gives nullopt, an empty result or the input unchanged.
 */
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <glib.h>

#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

namespace {

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Gives a view into the caller's text without copying, so the result must not outlive that text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string upper(std::string_view text) { return MySQLCatalogue::upper(text); }

// With ignore_case the text is raised to upper case but `word` isn't, so `word` must already be in
// upper case. The character after the word must not continue an identifier: "AS" is found in "AS
// select" and in "AS(", but not in "ASSET" or "AS_1".
bool starts_with_word(std::string_view text, std::string_view word, bool ignore_case) {
  if (text.size() < word.size()) return false;
  std::string_view head = text.substr(0, word.size());
  if (ignore_case ? upper(head) != word : head != word) return false;
  return text.size() == word.size() || !(std::isalnum(static_cast<unsigned char>(text[word.size()])) ||
                                         text[word.size()] == '_' || text[word.size()] == '$');
}

// CURRENT_TIMESTAMP, with its precision when it has one, for current_timestamp() and its synonyms.
std::optional<std::string> current_timestamp(std::string_view text) {
  // Compares in upper case, so "now(3)" becomes "CURRENT_TIMESTAMP(3)" and "localtime()" becomes
  // "CURRENT_TIMESTAMP". What follows the synonym must be nothing, "()" or digits in parentheses;
  // "nowhere" leaves "HERE" and falls through to nullopt.
  std::string name = upper(text);
  for (const char* synonym : {"CURRENT_TIMESTAMP", "NOW", "LOCALTIMESTAMP", "LOCALTIME"}) {
    std::string_view word(synonym);
    if (name.compare(0, word.size(), word) != 0) continue;
    std::string_view rest = std::string_view(name).substr(word.size());
    if (rest.empty() || rest == "()") return std::string("CURRENT_TIMESTAMP");
    if (rest.size() > 2 && rest.front() == '(' && rest.back() == ')') {
      std::string_view digits = rest.substr(1, rest.size() - 2);
      bool all_digits = !digits.empty();
      for (char c : digits) all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
      if (all_digits) return "CURRENT_TIMESTAMP(" + std::string(digits) + ")";
    }
  }
  return std::nullopt;
}

// Reads an identifier or account part at `pos`: `quoted` (doubled quotes inside), 'quoted',
// "quoted" or bare up to white space, "." or "@". Moves `pos` past it.
std::string read_part(std::string_view text, std::size_t& pos) {
  std::string part;
  if (pos < text.size() && (text[pos] == '`' || text[pos] == '\'' || text[pos] == '"')) {
    const char quote = text[pos++];
    while (pos < text.size()) {
      // A quote followed by the same quote stands for one such character inside the part, so this
      // pair must be tested before the quote is taken as the closing one: `a``b` gives a`b. A part
      // with no closing quote runs to the end of the text.
      if (text[pos] == quote) {
        if (pos + 1 < text.size() && text[pos + 1] == quote) {
          part += quote;
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      part += text[pos++];
    }
    return part;
  }
  while (pos < text.size() && !is_space(text[pos]) && text[pos] != '.' && text[pos] != '@') part += text[pos++];
  return part;
}

void skip_space(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
}

// Reads the word at `pos` when it is `word` (letter case ignored), moving past it.
bool take_word(std::string_view text, std::size_t& pos, std::string_view word) {
  // On a mismatch `pos` stays where it was, which lets callers try optional words one after
  // another. On a match the white space behind the word is passed too, so the next read starts at
  // a word.
  if (!starts_with_word(text.substr(pos), word, true)) return false;
  pos += word.size();
  skip_space(text, pos);
  return true;
}

// Reads "KEY=value" at `pos` when the key is `key`, moving past it; the value ends at white space.
std::optional<std::string_view> take_option(std::string_view text, std::size_t& pos, std::string_view key) {
  std::string_view rest = text.substr(pos);
  // The size test comes first because rest[key.size()] must exist before it can be compared with
  // "=". The key has to be given in upper case.
  if (rest.size() <= key.size() || upper(rest.substr(0, key.size())) != key || rest[key.size()] != '=')
    return std::nullopt;
  std::size_t start = pos + key.size() + 1;
  std::size_t end = start;
  // A definer may hold quoted parts with white space in them.
  char quote = 0;
  while (end < text.size() && (quote || !is_space(text[end]))) {
    // Quote marks stay in the value, so DEFINER=`app user`@`%` gives `app user`@`%` whole, and
    // unquote_account takes the marks off later. A doubled quote closes and at once reopens the
    // quoted part, so it needs no case of its own.
    if (quote && text[end] == quote) quote = 0;
    else if (!quote && (text[end] == '`' || text[end] == '\'' || text[end] == '"')) quote = text[end];
    ++end;
  }
  pos = end;
  skip_space(text, pos);
  return text.substr(start, end - start);
}

// Moves `pos` past white space and comments.
void skip_gap(std::string_view text, std::size_t& pos) {
  // Loops because white space and comments can follow each other in any number. "--" opens a
  // comment when white space or the end of the text follows, so "--1" is left alone as an
  // expression. A comment that is never closed takes the rest of the text.
  for (;;) {
    skip_space(text, pos);
    if (text.compare(pos, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", pos + 2);
      pos = end == std::string_view::npos ? text.size() : end + 2;
    } else if (pos < text.size() && (text[pos] == '#' || (text.compare(pos, 2, "--") == 0 &&
                                                          (pos + 2 == text.size() || is_space(text[pos + 2]))))) {
      const std::size_t end = text.find('\n', pos);
      pos = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      return;
    }
  }
}

// Moves `pos` past the token there: a quoted text, a bracketed group or a word. Gives the word in
// upper case, "(" for a group and nothing for a quoted text.
std::string next_token(std::string_view text, std::size_t& pos) {
  // `pos` must be inside the text, as nothing checks it here; callers run skip_gap and compare
  // with the size first.
  const char first = text[pos];
  if (first == '`' || first == '\'' || first == '"') {
    for (++pos; pos < text.size(); ++pos) {
      // A backslash hides the next character in 'text' and "text", but it is an ordinary character
      // between back-quotes. A doubled quote ends this token and the second half is read as
      // another quoted token, which also gives an empty word, so callers see no difference.
      if (text[pos] == '\\' && first != '`') ++pos;
      else if (text[pos] == first) break;
    }
    // Steps past the closing quote. The limit holds `pos` at the end of the text when the quote is
    // never closed or a backslash is the last character.
    pos = std::min(pos + 1, text.size());
    return {};
  }
  if (first == '(') {
    int depth = 0;
    while (pos < text.size()) {
      const char c = text[pos];
      // Quoted text within the group is handed to a nested call, so a parenthesis in a default or
      // a comment doesn't change the depth.
      if (c == '`' || c == '\'' || c == '"') {
        next_token(text, pos);
        continue;
      }
      ++pos;
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
    }
    return "(";
  }
  const std::size_t start = pos;
  while (pos < text.size() && !is_space(text[pos]) &&
         std::string_view("`'\"()").find(text[pos]) == std::string_view::npos)
    ++pos;
  // A stray ")" starts no word and would leave `pos` unmoved; stepping over it keeps loops such as
  // the one in pass_word moving forward.
  if (pos == start) ++pos;
  return upper(text.substr(start, pos - start));
}

bool one_of_words(const std::string& word) {
  return word == "FUNCTION" || word == "PROCEDURE" || word == "TRIGGER" || word == "EVENT";
}

// Moves `pos` past the word `word` and what comes before it; false when the text has no such word.
bool pass_word(std::string_view text, std::size_t& pos, std::string_view word) {
  // The gap is skipped before each size test, so next_token is not called at the end of the text.
  // Quoted texts give an empty word and so can't match: a comment 'do' isn't taken for DO. Passing
  // "(" as the word finds the next bracketed group and leaves `pos` behind it.
  for (skip_gap(text, pos); pos < text.size(); skip_gap(text, pos))
    if (next_token(text, pos) == word) return true;
  return false;
}

}  // namespace

std::string MySQLCatalogue::strip(std::string_view text) { return std::string(trimmed(text)); }

std::string MySQLCatalogue::upper(std::string_view text) { return builder_text::upper(text); }

// These modes change how the server writes SHOW CREATE output. ANSI_QUOTES, for one, puts
// identifiers in double quotes, while declared_methods looks for back-quotes, and NO_TABLE_OPTIONS
// leaves out the options that states_option searches for.
std::string MySQLCatalogue::reading_mode(std::string_view mode) {
  return SqlText::sql_mode_without(
      mode, {"ANSI_QUOTES", "ANSI", "ORACLE", "POSTGRESQL", "MSSQL", "DB2", "MAXDB", "MYSQL323", "MYSQL40",
             "NO_KEY_OPTIONS", "NO_TABLE_OPTIONS", "NO_FIELD_OPTIONS"});
}

bool MySQLCatalogue::is_mariadb(std::string_view version) { return version.find("MariaDB") != std::string_view::npos; }

// `read` tells how many of the three numbers were found: "8.0.35-log" gives 3 and "8.0" gives 2.
// sscanf gives EOF, a negative number, for an empty text, and that is turned into 0 so that
// callers can test for "nothing read" in one way.
MySQLCatalogue::Version MySQLCatalogue::parse_version(std::string_view version) {
  Version result;
  std::string text(version);
  result.read = std::sscanf(text.c_str(), "%d.%d.%d", &result.major, &result.minor, &result.patch);
  if (result.read < 0) result.read = 0;
  return result;
}

MySQLCatalogue::Schemata MySQLCatalogue::schemata(std::string_view version) {
  // MariaDB has to be settled before the numbers are looked at: its major versions of 10 and up
  // would pass the test for old servers below and be taken for a recent MySQL.
  if (is_mariadb(version)) return Schemata::PLAIN;
  const Version parsed = parse_version(version);
  if (parsed.read == 0) return Schemata::ENCRYPTION;
  if (parsed.major <= 7 || (parsed.major == 8 && parsed.minor == 0 && parsed.patch <= 15)) return Schemata::PLAIN;
  return parsed.patch >= 22 ? Schemata::OPTIONS : Schemata::ENCRYPTION;
}

std::string MySQLCatalogue::literal(contracts::database::IConnection& connection, std::string_view text) {
  return "'" + connection.escape_string(text) + "'";
}

std::pair<std::string, std::string> MySQLCatalogue::split_account(std::string_view name, bool mariadb) {
  // MariaDB roles have no host part, so a name without "@" is kept whole with an empty host:
  // "auditor" gives {"auditor", ""}.
  if (mariadb && name.find('@') == std::string_view::npos) return {std::string(name), {}};
  return SqlText::split_account(name);
}

// Turns the default as the server reports it into a value and a flag saying whether that value is
// an SQL expression or plain data. The two servers need separate paths: MariaDB reports SQL text,
// with strings in quotes, while MySQL reports the bare string and hints at expressions through
// `extra`. No text at all gives a Default left as constructed.
MySQLCatalogue::Default MySQLCatalogue::column_default(std::optional<std::string_view> text, std::string_view extra,
                                                       bool mariadb, bool binary) {
  Default result;
  if (!text) return result;
  if (mariadb) {
    // The bare word is the SQL NULL. A string default that spells NULL arrives in quotes and is
    // handled by the next branch.
    if (*text == "NULL") {
      result.value = "NULL";
      result.expression = true;
    } else if (!text->empty() && text->front() == '\'') {
      std::string value = unquote_literal(*text);
      // The empty string goes out as a marker constant and not as an empty value.
      result.value = value.empty() ? std::string(contracts::database::EMPTY_STRING_DEFAULT) : value;
    } else if (auto now = current_timestamp(*text)) {
      result.value = *now;
      result.expression = true;
    } else {
      result.value = std::string(*text);
      // Unquoted text is a number or an expression: 5 stays plain data, while uuid() is flagged.
      result.expression = !builder_text::is_number(*text);
    }
    return result;
  }
  if (text->empty()) {
    result.value = contracts::database::EMPTY_STRING_DEFAULT;
    return result;
  }
  result.value = std::string(*text);
  // Matches forms such as b'101' and x'4F'. They are flagged as expressions so that they aren't
  // taken for strings of those characters.
  const bool bit_literal =
      text->size() > 2 &&
      (text->front() == 'b' || text->front() == 'B' || text->front() == 'x' || text->front() == 'X') &&
      (*text)[1] == '\'' && text->back() == '\'';
  // Accepted for binary columns alone, since 0x4142 in a text column may be an ordinary string.
  // The digits must come in pairs; the "0x" adds two characters, so an even total length proves
  // it.
  const bool hex_literal = binary && text->size() > 2 && (*text)[0] == '0' &&
                           ((*text)[1] == 'x' || (*text)[1] == 'X') && text->size() % 2 == 0 &&
                           text->find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos;
  if (upper(extra).find("DEFAULT_GENERATED") != std::string::npos || bit_literal || hex_literal) {
    result.expression = true;
    if (auto now = current_timestamp(*text)) result.value = *now;
  } else if (auto now = current_timestamp(*text); now && upper(*text) == upper(*now)) {
    // Servers before 8 state CURRENT_TIMESTAMP without saying that it is an expression.
    result.expression = true;
  }
  return result;
}

std::string MySQLCatalogue::unquote_literal(std::string_view literal) {
  // Text that isn't enclosed in single quotes is given back as it stands.
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::string(literal);
  std::string_view body = literal.substr(1, literal.size() - 2);
  std::string value;
  value.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    // Undoes both ways of escaping: 'it''s' gives it's, and a backslash hands the character after
    // it to append_escape. The bounds tests leave a quote or backslash at the very end of the body
    // as an ordinary character.
    if (c == '\'' && i + 1 < body.size() && body[i + 1] == '\'') {
      value += '\'';
      ++i;
    } else if (c == '\\' && i + 1 < body.size()) {
      builder_text::append_escape(value, body[++i]);
    } else {
      value += c;
    }
  }
  return value;
}

// Reads the first number in the parentheses: "decimal(10,2)" gives 10 and "varchar(255)" gives
// 255. The result is 0 when there are no parentheses, as in "int", or when they hold something
// other than a number, as in "enum('a')".
long long MySQLCatalogue::type_width(std::string_view column_type) {
  std::size_t open = column_type.find('(');
  if (open == std::string_view::npos) return 0;
  long long width = 0;
  std::size_t i = open + 1;
  for (; i < column_type.size() && std::isdigit(static_cast<unsigned char>(column_type[i])); ++i)
    width = width * 10 + (column_type[i] - '0');
  if (i == open + 1 || i >= column_type.size() || (column_type[i] != ')' && column_type[i] != ',')) return 0;
  return width;
}

// Gives the text between the parentheses with its quotes and commas: "enum('a','b')" gives
// 'a','b'. Other types give an empty string. The last ")" is searched for from the end because a
// value may hold one itself.
std::string MySQLCatalogue::list_values(std::string_view column_type) {
  std::string head = upper(column_type.substr(0, 5));
  if (head.rfind("ENUM(", 0) != 0 && head.rfind("SET(", 0) != 0) return {};
  std::size_t open = column_type.find('(');
  std::size_t close = column_type.rfind(')');
  if (close == std::string_view::npos || close <= open) return {};
  return std::string(column_type.substr(open + 1, close - open - 1));
}

// Follows the fixed order in which the server writes the clauses: ALGORITHM, DEFINER, SQL
// SECURITY, VIEW, the name, a column list, AS. Clauses up to SQL SECURITY may be missing, but a
// half-present one, such as OR without REPLACE, gives nullopt, as does a missing VIEW or AS.
std::optional<MySQLCatalogue::ViewSource> MySQLCatalogue::parse_create_view(std::string_view create) {
  ViewSource source;
  std::size_t pos = 0;
  skip_space(create, pos);
  if (!take_word(create, pos, "CREATE")) return std::nullopt;
  if (take_word(create, pos, "OR")) {
    if (!take_word(create, pos, "REPLACE")) return std::nullopt;
  }
  if (auto algorithm = take_option(create, pos, "ALGORITHM")) source.algorithm = std::string(*algorithm);
  if (auto definer = take_option(create, pos, "DEFINER")) source.definer = unquote_account(*definer);
  if (take_word(create, pos, "SQL")) {
    if (!take_word(create, pos, "SECURITY")) return std::nullopt;
    source.security = read_part(create, pos);
    skip_space(create, pos);
  }
  if (!take_word(create, pos, "VIEW")) return std::nullopt;
  // The name: one or two identifiers joined by ".".
  read_part(create, pos);
  if (pos < create.size() && create[pos] == '.') {
    ++pos;
    read_part(create, pos);
  }
  skip_space(create, pos);
  // A column list, when the view names its columns.
  if (pos < create.size() && create[pos] == '(') {
    int depth = 0;
    do {
      // Back-quoted column names are read whole so that a parenthesis in a name isn't counted. The
      // first character is known to be "(", so `depth` is 1 before the loop condition is tested
      // for the first time.
      if (create[pos] == '`') {
        read_part(create, pos);
        continue;
      }
      if (create[pos] == '(') ++depth;
      if (create[pos] == ')') --depth;
      ++pos;
    } while (pos < create.size() && depth > 0);
    skip_space(create, pos);
  }
  if (!take_word(create, pos, "AS")) return std::nullopt;
  std::string_view definition = trimmed(create.substr(pos));
  // The server puts the check option at the very end of the query. It is cut off and kept apart in
  // `check`, so `definition` holds the SELECT alone.
  for (const char* check : {"CASCADED", "LOCAL"}) {
    std::string clause = std::string(" WITH ") + check + " CHECK OPTION";
    if (definition.size() > clause.size() && upper(definition.substr(definition.size() - clause.size())) == clause) {
      source.check = check;
      definition = trimmed(definition.substr(0, definition.size() - clause.size()));
      break;
    }
  }
  source.definition = std::string(definition);
  return source;
}

// Takes the quotes off both parts, so `app`@`%` becomes app@%. A name without "@" comes back as
// the user part alone.
std::string MySQLCatalogue::unquote_account(std::string_view account) {
  std::size_t pos = 0;
  std::string user = read_part(account, pos);
  if (pos < account.size() && account[pos] == '@') {
    ++pos;
    return user + "@" + read_part(account, pos);
  }
  return user;
}

// Leaves a name bare when it has ASCII letters, digits, "_" and "$" and isn't made of digits
// alone. An empty name, "123" or "my name" goes through quote_identifier.
std::string MySQLCatalogue::parameter_name(std::string_view name) {
  bool plain = !name.empty();
  bool digits = true;
  for (char c : name) {
    plain = plain && (g_ascii_isalnum(c) || c == '_' || c == '$');
    digits = digits && g_ascii_isdigit(c);
  }
  return plain && !digits ? std::string(name) : SqlText::quote_identifier(name);
}

// An interval is left alone when it is already in single quotes or is a plain count: 5 stays 5.
// Compound values need quotes, so 1:30 becomes '1:30', with any quote inside doubled. An empty
// text gives ''.
std::string MySQLCatalogue::interval_value(std::string_view value) {
  std::string text = strip(value);
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text;
  bool count = !text.empty();
  for (char c : text) count = count && g_ascii_isdigit(c);
  if (count) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string MySQLCatalogue::routine_body(std::string_view definition) {
  return builder_text::unwrap_block(definition, false);
}

std::string MySQLCatalogue::trigger_body(std::string_view statement) {
  return builder_text::unwrap_block(statement, true);
}

// Cuts the header from a CREATE statement and gives the body as written. The kind of object
// decides where the header ends; an unknown kind or a header without its expected words gives
// nullopt.
std::optional<std::string> MySQLCatalogue::created_body(std::string_view create) {
  std::size_t pos = 0;
  skip_gap(create, pos);
  if (pos >= create.size() || next_token(create, pos) != "CREATE") return std::nullopt;
  // The kind is the first of these words outside quotes (a definer's name may hold any of them).
  std::string kind;
  // A definer such as DEFINER=`event`@`%` comes out as "DEFINER=", an empty word, "@" and an empty
  // word, so a quoted name can't be mistaken for the kind.
  for (skip_gap(create, pos); pos < create.size() && kind.empty(); skip_gap(create, pos)) {
    std::string word = next_token(create, pos);
    if (one_of_words(word)) kind = word;
  }
  if (kind == "FUNCTION" || kind == "PROCEDURE") {
    // The server writes the header itself: the parameter list, then the return type on the same
    // line and each characteristic on a line of its own indented by four spaces.
    if (!pass_word(create, pos, "(")) return std::nullopt;
    // Goes from one line break to the next while the line behind it is a characteristic. For a
    // header ending "RETURNS int", then "    DETERMINISTIC", then "BEGIN", the search stops at the
    // break before BEGIN and the body starts there.
    pos = create.find('\n', pos);
    while (pos != std::string_view::npos && create.compare(pos + 1, 4, "    ") == 0) pos = create.find('\n', pos + 1);
    if (pos == std::string_view::npos) return std::nullopt;
    return std::string(create.substr(pos + 1));
  }
  if (kind == "TRIGGER") {
    if (!pass_word(create, pos, "FOR") || !pass_word(create, pos, "EACH") || !pass_word(create, pos, "ROW"))
      return std::nullopt;
    skip_gap(create, pos);
    // A second position is used to look ahead: when the next word isn't FOLLOWS or PRECEDES it
    // already belongs to the body, and `pos` must still stand before it. Otherwise the word and
    // the name of the other trigger are both passed.
    std::size_t after = pos;
    const std::string word = after < create.size() ? next_token(create, after) : std::string();
    if (word == "FOLLOWS" || word == "PRECEDES") {
      skip_gap(create, after);
      if (after < create.size()) next_token(create, after);
      pos = after;
      skip_gap(create, pos);
    }
    return std::string(create.substr(pos));
  }
  if (kind == "EVENT") {
    if (!pass_word(create, pos, "DO")) return std::nullopt;
    skip_gap(create, pos);
    return std::string(create.substr(pos));
  }
  return std::nullopt;
}

// Escapes have meaning within quoted text, so a body without either quote mark can't hold one.
// True means that it may, not that it does.
bool MySQLCatalogue::may_hold_escapes(std::string_view body) {
  return body.find_first_of("'\"") != std::string_view::npos;
}

std::string MySQLCatalogue::join(const std::vector<std::string>& pieces, std::string_view separator) {
  return builder_text::join(pieces, separator);
}

// Rebuilds PARTITION BY from one row per partition or, with subpartitions, one row per
// subpartition. The first row speaks for the table's methods and expressions. Rows must come in
// order, with those of one partition side by side, since only neighbours are grouped. No rows or
// an unknown method gives an empty string.
std::string MySQLCatalogue::partition_clause(const std::vector<Partition>& rows, bool mariadb,
                                             const std::function<std::string(std::string_view)>& literal) {
  if (rows.empty()) return {};
  const Partition& first = rows.front();
  const std::string method = upper(first.method);
  const bool ranges = method == "RANGE" || method == "RANGE COLUMNS";
  const bool lists = method == "LIST" || method == "LIST COLUMNS";
  const bool hashes = method == "HASH" || method == "LINEAR HASH" || method == "KEY" || method == "LINEAR KEY";
  if (!ranges && !lists && !hashes) return {};
  // The COLUMNS forms take a column list and the others an expression: "RANGE COLUMNS(a,b)"
  // against "HASH (id)".
  const bool columns = method.find("COLUMNS") != std::string::npos;
  std::string clause =
      "PARTITION BY " + (columns ? method.substr(0, method.find(' ')) + " COLUMNS(" + first.expression + ")"
                                 : method + " (" + first.expression + ")");

  // The partitions in order, each with its subpartitions.
  struct Part {
    // Points into `rows`, so it holds for the length of this call alone.
    const Partition* row;
    std::vector<std::string> subpartitions;
  };
  std::vector<Part> parts;
  for (const auto& row : rows) {
    if (parts.empty() || parts.back().row->name != row.name) parts.push_back({&row, {}});
    if (!row.subpartition.empty()) parts.back().subpartitions.push_back(row.subpartition);
  }
  const std::string submethod = upper(first.submethod);
  const bool subpartitioned = !parts.front().subpartitions.empty();
  if (subpartitioned) {
    if (submethod != "HASH" && submethod != "LINEAR HASH" && submethod != "KEY" && submethod != "LINEAR KEY") return {};
    clause += "\nSUBPARTITION BY " + submethod + " (" + first.subexpression + ")";
  }
  // Names the server gives by itself are left to it: p0, p1 ... and p0sp0, p0sp1 ...
  bool own_names = true;
  bool own_subnames = subpartitioned;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    // RANGE and LIST partitions must be spelled out because their values have to be stated, and so
    // must a partition with a comment. Four uncommented HASH partitions named p0 to p3 shorten to
    // "PARTITIONS 4".
    own_names = own_names && hashes && part.row->name == "p" + std::to_string(i) && part.row->comment.empty();
    // The short form gives one count for the whole table, so every partition must have as many
    // subpartitions as the first. With p0sp0, p0sp1, p1sp0 and p1sp1 the clause says
    // "SUBPARTITIONS 2".
    own_subnames = own_subnames && part.subpartitions.size() == parts.front().subpartitions.size();
    for (std::size_t j = 0; own_subnames && j < part.subpartitions.size(); ++j)
      own_subnames = part.subpartitions[j] == part.row->name + "sp" + std::to_string(j);
  }
  if (own_subnames) clause += "\nSUBPARTITIONS " + std::to_string(parts.front().subpartitions.size());
  // Both levels must be free of names of their own, or the count alone would lose the subpartition
  // names; the full list below is written instead.
  if (own_names && (!subpartitioned || own_subnames)) return clause + "\nPARTITIONS " + std::to_string(parts.size());

  std::vector<std::string> definitions;
  for (const auto& part : parts) {
    std::string definition = "PARTITION " + SqlText::quote_identifier(part.row->name);
    const std::string& values = part.row->description;
    // Plain RANGE takes MAXVALUE without parentheses, while RANGE COLUMNS takes it within them, as
    // one entry of its list.
    if (ranges) definition += " VALUES LESS THAN " + (values == "MAXVALUE" && !columns ? values : "(" + values + ")");
    // MariaDB describes its DEFAULT partition as 0: taken so, the partition keeps every row it held.
    else if (lists)
      definition += values == "DEFAULT" || (mariadb && values == "0" && !columns) ? std::string(" DEFAULT")
                                                                                  : " VALUES IN (" + values + ")";
    if (!part.row->comment.empty()) definition += " COMMENT = " + literal(part.row->comment);
    if (subpartitioned && !own_subnames) {
      std::vector<std::string> subs;
      for (const auto& sub : part.subpartitions) subs.push_back("SUBPARTITION " + SqlText::quote_identifier(sub));
      definition += " (" + join(subs, ", ") + ")";
    }
    definitions.push_back(definition);
  }
  return clause + "\n(" + join(definitions, ",\n ") + ")";
}

// Splits on spaces into upper-case names and values, keeping their order: "row_format=DYNAMIC
// partitioned" gives ROW_FORMAT with DYNAMIC and PARTITIONED with nullopt. Double quotes are
// dropped from values, and a value may be empty, which differs from having none.
std::vector<std::pair<std::string, std::optional<std::string>>> MySQLCatalogue::create_options(std::string_view text) {
  std::vector<std::pair<std::string, std::optional<std::string>>> options;
  std::string all = upper(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(' ', start);
    if (end == std::string::npos) end = all.size();
    std::string piece = all.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    if (equals == std::string::npos) {
      options.emplace_back(piece, std::nullopt);
      continue;
    }
    std::string value;
    for (char c : piece.substr(equals + 1))
      if (c != '"') value += c;
    options.emplace_back(piece.substr(0, equals), value);
  }
  return options;
}

// Maps each primary, unique and plain key of a SHOW CREATE TABLE text to the index method stated
// for it. A key without a USING clause is still entered, with an empty method, so callers can tell
// "not stated" from "no such key". Other lines, such as columns, are skipped.
std::map<std::string, std::string> MySQLCatalogue::declared_methods(std::string_view create) {
  std::map<std::string, std::string> methods;
  std::size_t start = 0;
  while (start < create.size()) {
    std::size_t end = create.find('\n', start);
    if (end == std::string_view::npos) end = create.size();
    std::string_view line = create.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::string name;
    if (line.rfind("PRIMARY KEY (", 0) == 0) {
      name = "PRIMARY";
      // Keeps the "(", since the depth count below has to start on it.
      line.remove_prefix(std::string_view("PRIMARY KEY ").size());
    } else {
      for (std::string_view head : {"UNIQUE KEY `", "KEY `"}) {
        if (line.rfind(head, 0) != 0) continue;
        std::size_t at = head.size();
        for (; at < line.size(); ++at) {
          // A doubled back-quote adds one to the name, and the extra step in the index passes its
          // second half; a single one ends the name.
          if (line[at] != '`') name += line[at];
          else if (at + 1 < line.size() && line[at + 1] == '`') name += line[at++];
          else break;
        }
        // Removes the name, its closing back-quote and the space, leaving the line at "(". The
        // limit guards against a line that is cut short, as remove_prefix must not go past the
        // end.
        line.remove_prefix(std::min(line.size(), at + 2));
        break;
      }
      if (name.empty()) continue;
    }
    // Past the key's parts: parentheses outside quotes and back-quotes.
    int depth = 0;
    char quote = 0;
    std::size_t at = 0;
    // Prefix lengths nest parentheses, as in (`name`(10)), so the list ends where the depth
    // returns to 0 and not at the first ")".
    for (; at < line.size(); ++at) {
      const char c = line[at];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '`' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    std::string_view rest = at < line.size() ? line.substr(at + 1) : std::string_view();
    std::string method;
    for (std::string_view word : {" USING BTREE", " USING HASH"})
      if (rest.rfind(word, 0) == 0) method = std::string(word.substr(7));
    methods[name] = method;
  }
  return methods;
}

bool MySQLCatalogue::states_option(std::string_view create, std::string_view key) {
  // The options stand on the line of the ")" that closes the column list.
  const std::size_t close = create.rfind("\n) ");
  if (close == std::string_view::npos) return false;
  std::string_view options = create.substr(close + 3);
  // Partitioning may follow on later lines, and the table comment may hold any words, so both are
  // cut off before the search. Otherwise a comment with " ENGINE=" in it would count as the
  // option.
  options = options.substr(0, options.find('\n'));
  options = options.substr(0, options.find(" COMMENT='"));
  const std::string text = upper(options);
  const std::string wanted = upper(key) + "=";
  // The match must start the options or follow a space, so asking for FORMAT isn't answered by
  // ROW_FORMAT=. A failed match doesn't end the search, as the real option may stand further on.
  for (std::size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1))
    if (at == 0 || text[at - 1] == ' ') return true;
  return false;
}

}  // namespace orvandel::vossa::supports::database::mysql
