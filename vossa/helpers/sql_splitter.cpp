/*
 * Cuts a script into statements in one forward pass over its bytes. A Scanner carries the
 * position, the delimiter in force and the counters of the current statement: run() passes over
 * quoted text and comments, read_word() follows the nesting of blocks, and at a delimiter outside
 * them emit() stores the text and clears the counters. A DELIMITER line changes the delimiter for
 * what follows and yields no piece. The public methods build a new Scanner for each call, as
 * neither the position nor the delimiter goes back.
 */
#include "vossa/helpers/sql_splitter.hpp"

#include <array>
#include <cctype>

namespace orvandel::vossa::helpers {

namespace {

// Scripts run to gigabytes: a table look-up per byte, not a call into the locale.
constexpr std::array<bool, 256> word_chars = [] {
  std::array<bool, 256> table{};
  // Bytes from 0x80 up count as parts of a word, so a UTF-8 name stays whole and "éEND" is not
  // taken for END.
  for (int c = 0; c < 256; ++c)
    table[c] =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0x80;
  return table;
}();

bool is_word_char(char c) { return word_chars[static_cast<unsigned char>(c)]; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

class Scanner {
public:
  explicit Scanner(std::string_view script) : m_s(script) {}

  std::vector<SqlSplitter::Piece> run() {
    std::size_t start = 0;  // where the current statement began
    while (m_i < m_s.size()) {
      if (at_statement_start(start) && try_delimiter_line(start)) continue;
      char c = m_s[m_i];
      if (c == '\'' || c == '"' || c == '`') {
        skip_quoted(c);
        continue;
      }
      // "--" opens a comment only before a blank or at the end, so the "--" in "5--1" stays part
      // of the statement.
      if (c == '#' || (c == '-' && next_is("--") && (m_i + 2 >= m_s.size() || is_space(m_s[m_i + 2])))) {
        skip_line();
        continue;
      }
      if (c == '/' && next_is("/*")) {
        skip_block_comment();
        continue;
      }
      // A delimiter of the user's own ends the statement wherever it stands, even glued to a word.
      const bool custom = m_delimiter != ";";
      // Words are read for the default ";" alone. Under another delimiter the depth stays 0 and
      // each ";" in a body is plain text, so BEGIN and END need no following.
      if (!custom && is_word_char(c)) {
        read_word();
        continue;
      }
      // The delimiter is never empty (try_delimiter_line() refuses that), so its first byte exists
      // and each cut moves the position on.
      if (m_depth == 0 && c == m_delimiter[0] && m_s.compare(m_i, m_delimiter.size(), m_delimiter) == 0) {
        emit(start, m_i);
        m_i += m_delimiter.size();
        start = m_i;
        continue;
      }
      if (custom && is_word_char(c)) {
        // Some delimiters consist of word characters: with "$$" in force, "END$$" must stop after
        // "END". At least one byte is passed, since the test above has just ruled out a delimiter
        // here.
        ++m_words;
        while (m_i < m_s.size() && is_word_char(m_s[m_i]) &&
               (m_s[m_i] != m_delimiter[0] || m_s.compare(m_i, m_delimiter.size(), m_delimiter) != 0))
          ++m_i;
        continue;
      }
      ++m_i;
    }
    emit(start, m_s.size());
    return std::move(m_pieces);
  }

  bool saw_delimiter_command() const { return m_saw_delimiter; }

  bool ends_in_literal_or_comment() {
    while (m_i < m_s.size()) {
      const char c = m_s[m_i];
      if (c == '\'' || c == '"' || c == '`') {
        if (!skip_quoted(c)) return c != '`';
      } else if (c == '#' || (c == '-' && next_is("--") && (m_i + 2 >= m_s.size() || is_space(m_s[m_i + 2])))) {
        skip_line();
        if (m_i >= m_s.size()) return true;
      } else if (c == '/' && next_is("/*")) {
        if (m_s.find("*/", m_i + 2) == std::string_view::npos) return true;
        skip_block_comment();
      } else {
        ++m_i;
      }
    }
    return false;
  }

private:
  bool next_is(std::string_view what) const { return m_s.compare(m_i, what.size(), what) == 0; }

  // Only blanks and comments lie between the statement's start and here.
  bool at_statement_start(std::size_t start) const {
    return m_words == 0 && trim(m_s.substr(start, m_i - start)).empty();
  }

  // "DELIMITER $$" sets "$$" and drops the rest of its line. Moving `start` keeps the command out
  // of the next statement. With nothing after the word it returns false with no state changed, and
  // run() reads the line as ordinary text.
  bool try_delimiter_line(std::size_t& start) {
    static constexpr std::string_view keyword = "DELIMITER";
    if (m_i + keyword.size() >= m_s.size() || !iequals(m_s.substr(m_i, keyword.size()), keyword) ||
        !is_space(m_s[m_i + keyword.size()]))
      return false;
    std::size_t j = m_i + keyword.size();
    while (j < m_s.size() && (m_s[j] == ' ' || m_s[j] == '\t')) ++j;
    std::size_t k = j;
    while (k < m_s.size() && !is_space(m_s[k])) ++k;
    if (k == j) return false;
    m_delimiter = std::string(m_s.substr(j, k - j));
    m_saw_delimiter = true;
    while (k < m_s.size() && m_s[k] != '\n') ++k;
    m_i = k;
    start = m_i;
    return true;
  }

  // Moves past the quoted text; false when the text ends before its closing quote.
  bool skip_quoted(char quote) {
    ++m_i;
    const char* text = m_s.data();
    const std::size_t size = m_s.size();
    while (m_i < size) {
      // Most of a dump's bytes are inside literals: run over them without looking further.
      while (m_i < size && text[m_i] != quote && text[m_i] != '\\') ++m_i;
      if (m_i >= size) break;
      char c = text[m_i];
      // The jump over an escaped byte can land one past the end when the text stops at the
      // backslash, so the position must be compared with < or >=, not ==.
      if (c == '\\' && quote != '`') {
        m_i += 2;
        continue;
      }
      if (c == quote) {
        if (m_i + 1 < m_s.size() && m_s[m_i + 1] == quote) {
          m_i += 2;
          continue;
        }
        ++m_i;
        return true;
      }
      ++m_i;
    }
    return false;
  }

  void skip_line() {
    while (m_i < m_s.size() && m_s[m_i] != '\n') ++m_i;
  }

  void skip_block_comment() {
    std::size_t end = m_s.find("*/", m_i + 2);
    m_i = end == std::string_view::npos ? m_s.size() : end + 2;
  }

  // Words steer the block depth of stored-program bodies: BEGIN and CASE open a block, END closes
  // the innermost one (END IF/LOOP/REPEAT/WHILE close blocks that are not counted).
  void read_word() {
    std::size_t b = m_i;
    while (m_i < m_s.size() && is_word_char(m_s[m_i])) ++m_i;
    std::string_view word = m_s.substr(b, m_i - b);
    ++m_words;
    // The first word decides whether blocks count at all, so CASE ... END in a SELECT leaves the
    // depth alone.
    if (m_words == 1) {
      m_blocks = iequals(word, "CREATE") || iequals(word, "BEGIN") || iequals(word, "ALTER");
      if (iequals(word, "BEGIN") && begins_transaction()) m_blocks = false;
    }
    if (!m_blocks) return;
    if (iequals(word, "BEGIN")) {
      if (!begins_transaction()) ++m_depth;
    } else if (iequals(word, "CASE")) {
      // In "END CASE" the END has already lowered the depth; counting this CASE would raise it
      // again and the next delimiter would be missed.
      if (!m_after_end) ++m_depth;
    } else if (iequals(word, "END")) {
      if (!ends_uncounted_block() && m_depth > 0) --m_depth;
    }
    m_after_end = iequals(word, "END");
  }

  // "BEGIN;", "BEGIN WORK" start a transaction, not a block.
  bool begins_transaction() const {
    std::size_t j = m_i;
    while (j < m_s.size() && is_space(m_s[j])) ++j;
    if (j >= m_s.size() || m_s.compare(j, m_delimiter.size(), m_delimiter) == 0) return true;
    std::size_t k = j;
    while (k < m_s.size() && is_word_char(m_s[k])) ++k;
    return iequals(m_s.substr(j, k - j), "WORK");
  }

  bool ends_uncounted_block() const {
    std::size_t j = m_i;
    while (j < m_s.size() && is_space(m_s[j])) ++j;
    std::size_t k = j;
    while (k < m_s.size() && is_word_char(m_s[k])) ++k;
    std::string_view next = m_s.substr(j, k - j);
    return iequals(next, "IF") || iequals(next, "LOOP") || iequals(next, "REPEAT") || iequals(next, "WHILE") ||
           iequals(next, "FOR");
  }

  void emit(std::size_t from, std::size_t to) {
    std::string_view raw = m_s.substr(from, to - from);
    std::size_t lead = 0;
    while (lead < raw.size() && is_space(raw[lead])) ++lead;
    std::string_view text = trim(raw);
    // The offset skips leading blanks: in "a; b" the second range starts at 2, has one blank, and
    // gives 3.
    if (!text.empty() && !only_comments(text)) m_pieces.push_back({std::string(text), from + lead, m_delimiter});
    m_words = 0;
    m_depth = 0;
    m_blocks = false;
    m_after_end = false;
  }

  static bool only_comments(std::string_view text) {
    Scanner inner(text);
    while (inner.m_i < text.size()) {
      char c = text[inner.m_i];
      if (is_space(c)) {
        ++inner.m_i;
      } else if (c == '#' || (c == '-' && inner.next_is("--"))) {
        inner.skip_line();
      } else if (c == '/' && inner.next_is("/*") && !inner.next_is("/*!")) {
        inner.skip_block_comment();
      } else {
        return false;
      }
    }
    return true;
  }

  std::string_view m_s;
  std::size_t m_i = 0;
  std::string m_delimiter = ";";
  std::vector<SqlSplitter::Piece> m_pieces;
  int m_words = 0;
  int m_depth = 0;
  bool m_blocks = false;
  bool m_after_end = false;
  bool m_saw_delimiter = false;
};

}  // namespace

std::vector<SqlSplitter::Piece> SqlSplitter::split_pieces(std::string_view script) { return Scanner(script).run(); }

std::vector<std::string> SqlSplitter::split(std::string_view script) {
  std::vector<std::string> out;
  for (auto& piece : split_pieces(script)) out.push_back(std::move(piece.text));
  return out;
}

bool SqlSplitter::ends_in_literal_or_comment(std::string_view text) {
  return Scanner(text).ends_in_literal_or_comment();
}

bool SqlSplitter::has_delimiter_command(std::string_view script) {
  // The whole script is split just for the flag, at the cost of split_pieces().
  Scanner scanner(script);
  scanner.run();
  return scanner.saw_delimiter_command();
}

}  // namespace orvandel::vossa::helpers
