/*
 * Turns the texts that MySQL and MariaDB keep in their catalogues into plain values: versions,
 * accounts, column defaults, type widths, view definitions, routine bodies and table options. The
 * parsing works on the given text alone; a connection is needed just for escaping a literal. The
 * scanning helpers share a position that the caller owns: a helper that finds what it looks for
 * moves the position past it and the white space behind it, while a failed take leaves it in
 * place, so optional parts can be tried in turn. MariaDB and MySQL state defaults and accounts
 * differently, hence the `mariadb` flags.
 */
#include "vossa/supports/database/mysql/my_sql_catalogue.hpp"

#include <cctype>
#include <cstdio>

#include <glib.h>

#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

namespace {

// The cast matters: std::isspace is undefined for negative values, which bytes of UTF-8 text
// become where char is signed.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The result points into the caller's text, so it must not outlive that text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string upper(std::string_view text) { return MySQLCatalogue::upper(text); }

// With `ignore_case`, `word` must be given in upper case, because just the text's side is
// converted. The character after the word must not continue an identifier: "AS" matches "AS
// select" but not "ASSET" or "AS_OF".
bool starts_with_word(std::string_view text, std::string_view word, bool ignore_case) {
  if (text.size() < word.size()) return false;
  std::string_view head = text.substr(0, word.size());
  if (ignore_case ? upper(head) != word : head != word) return false;
  return text.size() == word.size() || !(std::isalnum(static_cast<unsigned char>(text[word.size()])) ||
                                         text[word.size()] == '_' || text[word.size()] == '$');
}

// `text` without a BEGIN ... END pair that encloses all of it.
std::string unwrap_block(std::string_view text, bool ignore_case) {
  std::string_view body = trimmed(text);
  // More than 8 characters means at least one stands between BEGIN (5) and END (3), so body[5] and
  // body[size - 4] exist and the two words cannot overlap. For "BEGIN END", 9 long, both are the
  // same space, and the substring of length 1 trims to "".
  if (body.size() > 8 && starts_with_word(body, "BEGIN", ignore_case) && is_space(body[5])) {
    std::string_view tail = body.substr(body.size() - 3);
    bool ends = ignore_case ? upper(tail) == "END" : tail == "END";
    // The character before END must not belong to a word, so a text that finishes in "APPEND" is
    // not taken for a closed block.
    if (ends && !std::isalnum(static_cast<unsigned char>(body[body.size() - 4])) && body[body.size() - 4] != '_')
      return std::string(trimmed(body.substr(5, body.size() - 8)));
  }
  return std::string(body);
}

// The pattern is anchored at both ends: "-1", ".5" and "1e3" pass, "1 + 1" and "" do not. The copy
// gives GLib the terminated string it needs.
bool is_number(std::string_view text) {
  return g_regex_match_simple("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$", std::string(text).c_str(),
                              GRegexCompileFlags(0), GRegexMatchFlags(0));
}

// CURRENT_TIMESTAMP, with its precision when it has one, for current_timestamp() and its synonyms.
std::optional<std::string> current_timestamp(std::string_view text) {
  // "now(6)" becomes "NOW(6)", leaves "(6)" after the synonym and returns "CURRENT_TIMESTAMP(6)".
  // What follows the synonym must be nothing, "()" or digits in parentheses, so "NOWHERE" matches
  // no synonym and gives nullopt.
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
  // `a``b` in backquotes reads as a`b. A quoted part that is not closed runs to the end of the
  // text. The bare form can return "" without moving `pos`, when it starts at white space, "." or
  // "@", so a loop must not count on it for progress.
  std::string part;
  if (pos < text.size() && (text[pos] == '`' || text[pos] == '\'' || text[pos] == '"')) {
    const char quote = text[pos++];
    while (pos < text.size()) {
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
  // `word` must be in upper case, as starts_with_word asks. `pos` may equal the text's size, where
  // substr gives an empty view, but may not exceed it.
  if (!starts_with_word(text.substr(pos), word, true)) return false;
  pos += word.size();
  skip_space(text, pos);
  return true;
}

// Reads "KEY=value" at `pos` when the key is `key`, moving past it; the value ends at white space.
std::optional<std::string_view> take_option(std::string_view text, std::size_t& pos, std::string_view key) {
  // From "DEFINER=`a b`@`%` SQL" with key DEFINER the value is `a b`@`%`, quotes included, and
  // `pos` lands on SQL. The value is a view into `text`. The size test comes first so that
  // rest[key.size()] can be read.
  std::string_view rest = text.substr(pos);
  if (rest.size() <= key.size() || upper(rest.substr(0, key.size())) != key || rest[key.size()] != '=')
    return std::nullopt;
  std::size_t start = pos + key.size() + 1;
  std::size_t end = start;
  // A definer may hold quoted parts with white space in them.
  char quote = 0;
  while (end < text.size() && (quote || !is_space(text[end]))) {
    // Just the quote that opened a part closes it, so other quote characters inside are plain
    // text. A doubled quote closes and reopens at once, which leaves the extent right.
    if (quote && text[end] == quote) quote = 0;
    else if (!quote && (text[end] == '`' || text[end] == '\'' || text[end] == '"')) quote = text[end];
    ++end;
  }
  pos = end;
  skip_space(text, pos);
  return text.substr(start, end - start);
}

}  // namespace

std::string MySQLCatalogue::strip(std::string_view text) { return std::string(trimmed(text)); }

// Converts ASCII letters alone, whatever the locale. Bytes of multi-byte characters stay as they
// are and the length does not change, so offsets hold for both texts.
std::string MySQLCatalogue::upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = g_ascii_toupper(c);
  return result;
}

bool MySQLCatalogue::is_mariadb(std::string_view version) { return version.find("MariaDB") != std::string_view::npos; }

MySQLCatalogue::Version MySQLCatalogue::parse_version(std::string_view version) {
  Version result;
  std::string text(version);
  // sscanf returns how many numbers it read: "8.0.36-log" fills all three and gives 3, "10.x"
  // fills `major` and gives 1. For empty text it returns EOF, which is negative and is turned into
  // 0 below.
  result.read = std::sscanf(text.c_str(), "%d.%d.%d", &result.major, &result.minor, &result.patch);
  if (result.read < 0) result.read = 0;
  return result;
}

std::string MySQLCatalogue::literal(contracts::database::IConnection& connection, std::string_view text) {
  return "'" + connection.escape_string(text) + "'";
}

// On MariaDB a name without "@" can be a role, which has no host; the second part then stays
// empty. Other names are split by SqlText.
std::pair<std::string, std::string> MySQLCatalogue::split_account(std::string_view name, bool mariadb) {
  if (mariadb && name.find('@') == std::string_view::npos) return {std::string(name), {}};
  return SqlText::split_account(name);
}

// No text means no default, and the result stays as constructed. MariaDB states defaults as SQL,
// so quotes tell strings from expressions: 'abc' gives the value abc, 0 stays a plain value and
// uuid() becomes an expression. MySQL states strings without quotes and marks expressions in
// `extra`.
MySQLCatalogue::Default MySQLCatalogue::column_default(std::optional<std::string_view> text, std::string_view extra,
                                                       bool mariadb) {
  Default result;
  if (!text) return result;
  if (mariadb) {
    if (*text == "NULL") {
      result.value = "NULL";
    } else if (!text->empty() && text->front() == '\'') {
      std::string value = unquote_literal(*text);
      // An empty default is stored as a marker, which keeps it apart from a column that has no
      // default.
      result.value = value.empty() ? std::string(contracts::database::EMPTY_STRING_DEFAULT) : value;
    } else if (auto now = current_timestamp(*text)) {
      result.value = *now;
      result.expression = true;
    } else {
      result.value = std::string(*text);
      result.expression = !is_number(*text);
    }
    return result;
  }
  // MySQL gives strings unquoted, so an empty text here is the default '' and not a missing one.
  if (text->empty()) {
    result.value = contracts::database::EMPTY_STRING_DEFAULT;
    return result;
  }
  result.value = std::string(*text);
  // Matches b'101' and x'1F': a prefix letter, a quote right after it and a quote at the end. Such
  // a literal must be written back without further quoting, so it counts as an expression.
  const bool bit_literal = text->size() > 2 && (text->front() == 'b' || text->front() == 'B' ||
                                                text->front() == 'x' || text->front() == 'X') &&
                           (*text)[1] == '\'' && text->back() == '\'';
  if (upper(extra).find("DEFAULT_GENERATED") != std::string::npos || bit_literal) {
    result.expression = true;
    if (auto now = current_timestamp(*text)) result.value = *now;
  } else if (auto now = current_timestamp(*text); now && upper(*text) == upper(*now)) {
    // Servers before 8 state CURRENT_TIMESTAMP without saying that it is an expression.
    result.expression = true;
  }
  return result;
}

// Text that is not enclosed in single quotes comes back unchanged. Inside the quotes both ways of
// escaping are undone: 'it''s' and 'it\'s' each give it's.
std::string MySQLCatalogue::unquote_literal(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::string(literal);
  std::string_view body = literal.substr(1, literal.size() - 2);
  std::string value;
  value.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\'' && i + 1 < body.size() && body[i + 1] == '\'') {
      value += '\'';
      ++i;
    } else if (c == '\\' && i + 1 < body.size()) {
      // The increment consumes the escaped character, so the second backslash of a pair does not
      // start another escape. A lone backslash at the very end fails the test above and is kept.
      char next = body[++i];
      switch (next) {
        case '0': value += '\0'; break;
        case 'b': value += '\b'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'Z': value += '\032'; break;
        // LIKE wildcards keep their backslash, as the server reads them.
        case '%':
        case '_':
          value += '\\';
          value += next;
          break;
        // For other characters the backslash is dropped, which covers \', \" and \\.
        default: value += next;
      }
    } else {
      value += c;
    }
  }
  return value;
}

// Reads the first number in parentheses: "varchar(255)" gives 255 and "decimal(10,2)" gives 10.
// "int" and "enum('a')" give 0, so 0 means that no width is stated.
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

std::string MySQLCatalogue::list_values(std::string_view column_type) {
  std::string head = upper(column_type.substr(0, 5));
  if (head.rfind("ENUM(", 0) != 0 && head.rfind("SET(", 0) != 0) return {};
  std::size_t open = column_type.find('(');
  // The last ")" closes the list, as a value may contain one: enum('a)','b') yields 'a)','b', with
  // the quotes kept.
  std::size_t close = column_type.rfind(')');
  if (close == std::string_view::npos || close <= open) return {};
  return std::string(column_type.substr(open + 1, close - open - 1));
}

// Follows the statement's grammar from left to right, so the steps cannot be reordered. ALGORITHM,
// DEFINER, SQL SECURITY and the column list may be absent; a missing CREATE, VIEW or AS gives
// nullopt.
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
    // read_part stops right behind the word, unlike the take helpers, so white space is skipped
    // separately before VIEW is looked for.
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
    // Counts parentheses until the list closes. Backquoted names are read whole, so a parenthesis
    // in a column name does not count; `continue` goes to the loop's condition, where the end of
    // the text is checked.
    int depth = 0;
    do {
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
  for (const char* check : {"CASCADED", "LOCAL"}) {
    // The clause is cut from the end of the definition and kept in `check`, so that the query
    // stands alone. It is compared in upper case, but the definition keeps its own letter case.
    std::string clause = std::string(" WITH ") + check + " CHECK OPTION";
    if (definition.size() > clause.size() &&
        upper(definition.substr(definition.size() - clause.size())) == clause) {
      source.check = check;
      definition = trimmed(definition.substr(0, definition.size() - clause.size()));
      break;
    }
  }
  source.definition = std::string(definition);
  return source;
}

// `root`@`%` becomes root@%. Without "@" the user part is returned alone.
std::string MySQLCatalogue::unquote_account(std::string_view account) {
  std::size_t pos = 0;
  std::string user = read_part(account, pos);
  if (pos < account.size() && account[pos] == '@') {
    ++pos;
    return user + "@" + read_part(account, pos);
  }
  return user;
}

// Here BEGIN and END must be in upper case to be removed, while trigger_body accepts them in any
// letter case.
std::string MySQLCatalogue::routine_body(std::string_view definition) { return unwrap_block(definition, false); }

std::string MySQLCatalogue::trigger_body(std::string_view statement) { return unwrap_block(statement, true); }

// "row_format=DYNAMIC partitioned" gives ROW_FORMAT with "DYNAMIC" and PARTITIONED with nullopt,
// which keeps a bare flag apart from an option with an empty value. Keys and values both come out
// in upper case, in the order of the text.
std::vector<std::pair<std::string, std::optional<std::string>>> MySQLCatalogue::create_options(std::string_view text) {
  std::vector<std::pair<std::string, std::optional<std::string>>> options;
  std::string all = upper(text);
  std::size_t start = 0;
  // `start` moves one past the separator. After the last piece it is size + 1, which ends the
  // loop; runs of spaces give empty pieces that are skipped.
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

}  // namespace orvandel::vossa::supports::database::mysql
