/*
 * Gathers the text helpers used to build and take apart SQL: ASCII-only case handling, hex output,
 * list splitting and the treatment of routine bodies. The simple helpers keep no state and return
 * new strings or append to the caller's. For routine bodies, the Tokens scanner reduces SQL to
 * words and punctuation, statement_count follows block nesting over those tokens, and routine_body
 * uses the count to decide whether a BEGIN ... END must be put around the text. stored_body stands
 * on top and prefers the text as it was stored.
 */
#include "vossa/supports/database/builder_text.hpp"

#include <glib.h>

#include "vossa/helpers/database_helper.hpp"

namespace orvandel::vossa::supports::database::builder_text {

bool is_number(std::string_view text) { return helpers::DatabaseHelper::is_number(text); }

bool is_hex(std::string_view text) { return helpers::DatabaseHelper::is_hex(text); }

std::string to_hex(std::string_view bytes) {
  std::string hex;
  append_hex(hex, bytes);
  return hex;
}

// Grows the string once and fills the new room in place. The bytes must not be a view into the
// same string, since the resize may move its storage.
void append_hex(std::string& out, std::string_view bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  write_hex(out.data() + at, bytes);
}

// Writes two digits per byte with no check of room and no terminating NUL, so the caller provides
// 2 * size characters. Returns the position after the last digit.
char* write_hex(char* out, std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // Unsigned on purpose: as a signed char, a byte from 0x80 up would give a negative index into
  // the digits.
  for (unsigned char c : bytes) {
    *out++ = digits[c >> 4];
    *out++ = digits[c & 0x0F];
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string result(text);
  // Touches ASCII letters only and ignores the locale, so UTF-8 sequences come through unchanged.
  for (char& c : result) c = g_ascii_toupper(c);
  return result;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && g_ascii_isspace(text[begin])) ++begin;
  while (end > begin && g_ascii_isspace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Splits without regard to quotes or parentheses and drops blank pieces: "a, ,b," gives "a" and
// "b". Use split_top_level where separators can be nested.
std::vector<std::string> split_list(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string piece = trim(text.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    start = end + 1;
  }
  return pieces;
}

// Appends what a backslash followed by this character stands for; an unlisted character stands for
// itself, so an escaped quote gives the bare quote.
void append_escape(std::string& out, char escaped) {
  switch (escaped) {
    case '0': out += '\0'; break;
    case 'b': out += '\b'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'Z': out += '\032'; break;
    // LIKE wildcards keep their backslash, as the server reads them.
    case '%':
    case '_':
      out += '\\';
      out += escaped;
      break;
    default: out += escaped;
  }
}

// Reads a comma-separated list of quoted or bare values: 'a''b', c gives a'b and c. An empty place
// between two commas gives an empty value, while a trailing comma adds none.
std::vector<std::string> value_list(std::string_view text) {
  std::vector<std::string> values;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= n) break;
    std::string value;
    if (text[i] == '\'') {
      for (++i; i < n; ++i) {
        // A backslash that is the very last character has nothing to escape and falls through to
        // be kept as it is.
        if (text[i] == '\\' && i + 1 < n) {
          append_escape(value, text[++i]);
        } else if (text[i] == '\'') {
          if (i + 1 < n && text[i + 1] == '\'') {
            value += '\'';
            ++i;
          } else {
            // Steps past the closing quote; whatever stands between it and the next comma is then
            // skipped.
            ++i;
            break;
          }
        } else {
          value += text[i];
        }
      }
      while (i < n && text[i] != ',') ++i;
    } else {
      const auto end = text.find(',', i);
      value = trim(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
      // Stops on the comma instead of after it, as the quoted branch does, so one place below
      // steps over it for both.
      i = end == std::string_view::npos ? n : end;
    }
    values.push_back(value);
    if (i < n && text[i] == ',') ++i;
  }
  return values;
}

// Splits at commas outside quotes and parentheses: "a decimal(10,2), b int" gives "a
// decimal(10,2)" and "b int". Quotes and parentheses stay in the pieces.
std::vector<std::string> split_top_level(std::string_view list) {
  std::vector<std::string> pieces;
  std::string piece;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (quote) {
      // A doubled quote closes and reopens at once, which leaves the state right without looking
      // ahead.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      pieces.push_back(trim(piece));
      piece.clear();
      continue;
    }
    piece += c;
  }
  // Blank input gives no pieces, but once a comma has been seen the last piece is kept even if
  // empty, so "a," gives "a" and "".
  if (!trim(piece).empty() || !pieces.empty()) pieces.push_back(trim(piece));
  return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string result;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) result += separator;
    result += pieces[i];
  }
  return result;
}

bool is_word(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!g_ascii_isalnum(c) && c != '_' && c != '$') return false;
  return true;
}

}  // namespace orvandel::vossa::supports::database::builder_text

namespace orvandel::vossa::supports::database::builder_text {

namespace {

// Bytes from 0x80 up count as word characters, so a name with UTF-8 letters stays one token.
// is_word above is narrower and takes ASCII only.
bool word_char(char c) { return g_ascii_isalnum(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80; }

// The significant tokens of SQL text: words (upper-cased) and single punctuation characters;
// literals, quoted names and comments are skipped whole.
class Tokens {
public:
  explicit Tokens(std::string_view text) : m_text(text) {}

  // The next token, or the empty text at the end.
  std::string next() {
    skip();
    if (m_pos >= m_text.size()) return {};
    char c = m_text[m_pos];
    if (word_char(c)) {
      std::size_t start = m_pos;
      while (m_pos < m_text.size() && word_char(m_text[m_pos])) ++m_pos;
      return upper(m_text.substr(start, m_pos - start));
    }
    if (c == '\'' || c == '"' || c == '`') {
      quoted(c);
      return "''";
    }
    ++m_pos;
    return std::string(1, c);
  }

  // Runs next() and puts the position back, so looking ahead follows the same skipping rules.
  std::string peek() {
    std::size_t saved = m_pos;
    std::string token = next();
    m_pos = saved;
    return token;
  }

private:
  // Loops because blanks and comments may follow each other in any mix. "--" starts a comment only
  // before a blank or the end, so "5--1" stays an expression; an unclosed comment runs to the end.
  void skip() {
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos];
      if (g_ascii_isspace(c)) {
        ++m_pos;
      } else if (c == '#' || (c == '-' && m_text.substr(m_pos, 2) == "--" &&
                              (m_pos + 2 >= m_text.size() || g_ascii_isspace(m_text[m_pos + 2])))) {
        std::size_t end = m_text.find('\n', m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
      } else if (c == '/' && m_text.substr(m_pos, 2) == "/*") {
        std::size_t end = m_text.find("*/", m_pos + 2);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // Backslash escapes apply in '...' and "..." but not in backquoted names. After a trailing
  // backslash the position may lie one past the end, so callers must compare with >= and not ==.
  void quoted(char quote) {
    ++m_pos;
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos++];
      if (c == '\\' && quote != '`') {
        ++m_pos;
      } else if (c == quote) {
        if (m_pos < m_text.size() && m_text[m_pos] == quote) {
          ++m_pos;
        } else {
          return;
        }
      }
    }
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

// Tokens after which a new statement can begin. They tell an IF that opens a block from the one in
// DROP TABLE IF EXISTS, which follows an ordinary word.
bool is_boundary(const std::string& token) {
  return token.empty() || token == ";" || token == ":" || token == "BEGIN" || token == "THEN" || token == "ELSE" ||
         token == "DO" || token == "LOOP" || token == "REPEAT";
}

}  // namespace

// Counts statements at the outermost level: "SET a = 1; SET b = 2" gives 2, and "BEGIN SET a = 1;
// END;" gives 1, since the inner semicolon is met at depth 1.
int statement_count(std::string_view text) {
  Tokens tokens(text);
  int depth = 0;
  int count = 0;
  std::string previous;  // the empty text: the start of a statement
  bool at_start = true;
  for (std::string token = tokens.next(); !token.empty(); token = tokens.next()) {
    if (token == ";") {
      // Only notes that a statement may start; counting waits for its first token, so trailing or
      // repeated semicolons add nothing.
      if (depth == 0) at_start = true;
      previous = token;
      continue;
    }
    if (at_start && depth == 0) {
      ++count;
      at_start = false;
    }
    if (token == "END") {
      std::string after = tokens.peek();
      // Takes the second word of END IF or END CASE along with END; left in place, that CASE would
      // open a new level.
      if (after == "IF" || after == "CASE" || after == "LOOP" || after == "REPEAT" || after == "WHILE") tokens.next();
      if (depth > 0) --depth;
    } else if (token == "BEGIN") {
      // BEGIN WORK starts a transaction and has no matching END.
      if (tokens.peek() != "WORK") ++depth;
    } else if (token == "CASE") {
      // Needs no boundary test, because CASE closes with END both as a statement and inside an
      // expression.
      ++depth;
    } else if ((token == "IF" || token == "LOOP" || token == "REPEAT" || token == "WHILE") && is_boundary(previous) &&
               tokens.peek() != "(") {
      ++depth;
    }
    previous = token;
  }
  return count;
}

// Gives a body that can stand as one statement: "RETURN 1" stays as it is, while "SET a = 1;"
// becomes a block around that line. Without any statement the result is an empty block.
std::string routine_body(std::string_view body) {
  std::string text = trim(body);
  int count = statement_count(text);
  if (count == 0) return "BEGIN\nEND";
  bool terminated = text.back() == ';';
  if (count == 1 && !terminated) return text;
  Tokens tokens(text);
  std::string first = tokens.next();
  // Recognises a plain block and a labelled one such as "a: BEGIN". The || and && fix the order in
  // which the tokens are taken.
  bool block = first == "BEGIN" || (tokens.next() == ":" && tokens.next() == "BEGIN");
  // A whole block only loses its final semicolons; wrapping it again would add a needless level.
  if (count == 1 && block) {
    while (!text.empty() && text.back() == ';') text = trim(std::string_view(text).substr(0, text.size() - 1));
    return text;
  }
  // Statements that end in ";" are the inside of a block whose BEGIN and END were taken off.
  return "BEGIN\n  " + text + (terminated ? "" : ";") + "\nEND";
}

// Returns the inside of a BEGIN ... END, or the trimmed text when there is none; ignore_case also
// accepts the words in lower case.
std::string unwrap_block(std::string_view text, bool ignore_case) {
  std::string body = trim(text);
  auto word_at = [&](std::size_t pos, std::string_view word) {
    std::string_view piece = std::string_view(body).substr(pos, word.size());
    return ignore_case ? iequals(piece, word) : piece == word;
  };
  auto is_name_char = [](char c) { return g_ascii_isalnum(c) || c == '_' || c == '$'; };
  // BEGIN and END take 8 characters, so the size test comes first and makes the fixed positions
  // valid. The character before END must not belong to a name, or a text ending in BACKEND would
  // be cut.
  if (body.size() > 8 && word_at(0, "BEGIN") && g_ascii_isspace(body[5]) && word_at(body.size() - 3, "END") &&
      !is_name_char(body[body.size() - 4]))
    return trim(std::string_view(body).substr(5, body.size() - 8));
  return body;
}

// Keeps the stored text exactly, outer blanks included, while body still says the same, with or
// without its block: "begin SET a = 1; end" is kept for "SET a = 1;". An edited body, or a blank
// stored text, goes through routine_body instead.
std::string stored_body(std::string_view verbatim, std::string_view body) {
  std::string wanted = trim(body);
  if (!trim(verbatim).empty() && (trim(verbatim) == wanted || unwrap_block(verbatim, true) == wanted))
    return std::string(verbatim);
  return routine_body(body);
}

}  // namespace orvandel::vossa::supports::database::builder_text

namespace orvandel::vossa::supports::database::builder_text {

// Compares exactly, case included; bring the value to one case first if it may vary.
bool one_of(std::string_view value, std::initializer_list<std::string_view> names) {
  for (auto name : names)
    if (value == name) return true;
  return false;
}

}  // namespace orvandel::vossa::supports::database::builder_text
