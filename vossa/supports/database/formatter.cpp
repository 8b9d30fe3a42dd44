#include "vossa/supports/database/formatter.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database {

namespace {

constexpr int MAX_DEPTH = 100;
constexpr std::string_view MARK = "~::~";

// ---- shielding ------------------------------------------------------------------------------------
// The keyword rules below see SQL text only: every literal, quoted name, comment and DELIMITER line
// is swapped for a stand-in first and put back verbatim at the end.

enum class Shield {
  LITERAL,   // a single-quoted string: the rest of its line stays beside it
  WORD,      // a double-quoted string, a backquoted name, a block comment
  LINE_END,  // a line comment: what follows goes on the next line
  OWN_LINE,  // a DELIMITER command: alone on its line
};

struct Shielded {
  std::string text;
  Shield kind;
  bool ended_line;  // a line feed followed it in the input
};

struct Masked {
  std::string text;  // the input with each shielded span replaced by sentinel, index, sentinel
  std::vector<Shielded> spans;
  std::string sentinel;
};

// A private-use character that the input does not contain; empty if it contains them all.
std::string pick_sentinel(const std::string& text) {
  for (gunichar c = 0xE000; c <= 0xF8FF; ++c) {
    char buffer[8] = {};
    std::string candidate(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
    if (text.find(candidate) == std::string::npos) return candidate;
  }
  return {};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::size_t line_end(const std::string& text, std::size_t begin) {
  std::size_t end = text.find('\n', begin);
  if (end == std::string::npos) end = text.size();
  if (end > begin && text[end - 1] == '\r') --end;
  return end;
}

bool starts_delimiter_command(const std::string& text, std::size_t i) {
  static constexpr std::string_view word = "DELIMITER";
  if (text.size() < i + word.size() + 1) return false;
  return g_ascii_strncasecmp(text.c_str() + i, word.data(), word.size()) == 0 && is_blank(text[i + word.size()]);
}

Masked mask(const std::string& sql) {
  Masked masked;
  masked.sentinel = pick_sentinel(sql);
  bool line_start = true;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    std::size_t end = 0;
    Shield kind = Shield::WORD;
    if (line_start && starts_delimiter_command(sql, i)) {
      end = line_end(sql, i);
      kind = Shield::OWN_LINE;
    } else if (c == '\'' || c == '"') {
      end = SqlText::quoted_end(sql, i, true);
      kind = c == '\'' ? Shield::LITERAL : Shield::WORD;
    } else if (c == '`') {
      end = SqlText::quoted_end(sql, i, false);
    } else if (c == '#' ||
               (c == '-' && next == '-' && (i + 2 == sql.size() || static_cast<unsigned char>(sql[i + 2]) <= ' '))) {
      end = line_end(sql, i);
      kind = Shield::LINE_END;
    } else if (c == '/' && next == '*') {
      std::size_t close = sql.find("*/", i + 2);
      end = close == std::string::npos ? sql.size() : close + 2;
    } else {
      masked.text += c;
      if (c == '\n') line_start = true;
      else if (!is_blank(c) && c != '\r') line_start = false;
      ++i;
      continue;
    }
    std::size_t after = end < sql.size() && sql[end] == '\r' ? end + 1 : end;
    masked.spans.push_back({sql.substr(i, end - i), kind, after < sql.size() && sql[after] == '\n'});
    masked.text += masked.sentinel + std::to_string(masked.spans.size() - 1) + masked.sentinel;
    line_start = false;
    i = end;
  }
  return masked;
}

// Reads the stand-in at `pos` (its first sentinel); returns the span index and moves `pos` past it.
std::size_t read_mark(const std::string& text, const std::string& sentinel, std::size_t& pos) {
  std::size_t digits = pos + sentinel.size();
  std::size_t close = text.find(sentinel, digits);
  std::size_t index = std::stoul(text.substr(digits, close - digits));
  pos = close + sentinel.size();
  return index;
}

std::string unmask(const std::string& text, const Masked& masked) {
  if (masked.spans.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t found = text.find(masked.sentinel, pos);
    if (found == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, found - pos);
    pos = found;
    const Shielded& span = masked.spans[read_mark(text, masked.sentinel, pos)];
    if (span.kind == Shield::OWN_LINE) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() != '\n') out += '\n';
    }
    out += span.text;
    if (span.kind == Shield::OWN_LINE || span.kind == Shield::LINE_END) {
      while (pos < text.size() && text[pos] == ' ') ++pos;
      if (pos == text.size() ? span.ended_line : text[pos] != '\n') out += '\n';
    }
  }
  return out;
}

// ---- regular expressions ------------------------------------------------------------------------

struct RegexUnref {
  void operator()(GRegex* regex) const { g_regex_unref(regex); }
};
using RegexPtr = std::unique_ptr<GRegex, RegexUnref>;

// Patterns work on bytes: the text is checked to be UTF-8 before any of them runs, and in UTF-8
// mode every match would check the whole text again (quadratic on a long script). The keywords
// are ASCII, so letter case is ignored the same way either way.
RegexPtr compile(const char* pattern, bool caseless) {
  GError* error = nullptr;
  auto flags = static_cast<GRegexCompileFlags>(G_REGEX_RAW | (caseless ? G_REGEX_CASELESS : 0));
  GRegex* regex = g_regex_new(pattern, flags, static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    g_critical("bad pattern %s: %s", pattern, error->message);
    g_error_free(error);
  }
  return RegexPtr(regex);
}

std::string replace(const RegexPtr& regex, const std::string& text, const std::string& replacement) {
  if (!regex) throw Glib::Error(G_REGEX_ERROR, G_REGEX_ERROR_COMPILE, "pattern not compiled");
  GError* error = nullptr;
  gchar* result = g_regex_replace_literal(regex.get(), text.c_str(), static_cast<gssize>(text.size()), 0,
                                          replacement.c_str(), static_cast<GRegexMatchFlags>(0), &error);
  if (!result) throw Glib::Error(error);
  std::string out(result);
  g_free(result);
  return out;
}

// One keyword rule: the replacement is `before`, `units` indent units, then `after`.
struct Rule {
  const char* pattern;
  bool caseless;
  const char* before;
  int units;
  const char* after;
};

constexpr std::array<Rule, 36> keyword_rules = {{
    {" AND ", true, "~::~", 2, "AND "},
    {" BETWEEN ", true, "~::~", 1, "BETWEEN "},
    {" CASE ", true, "~::~", 1, "CASE "},
    {" ELSE ", true, "~::~", 1, "ELSE "},
    {" END ", true, "~::~", 1, "END "},
    {" FROM ", true, "~::~FROM ", 0, ""},
    {" GROUP\\s{1,}BY", true, "~::~GROUP BY ", 0, ""},
    {" HAVING ", true, "~::~HAVING ", 0, ""},
    {" IN ", true, " IN ", 0, ""},
    {" JOIN ", true, "~::~JOIN ", 0, ""},
    {" CROSS~::~{1,}JOIN ", true, "~::~CROSS JOIN ", 0, ""},
    {" INNER~::~{1,}JOIN ", true, "~::~INNER JOIN ", 0, ""},
    {" LEFT~::~{1,}JOIN ", true, "~::~LEFT JOIN ", 0, ""},
    {" RIGHT~::~{1,}JOIN ", true, "~::~RIGHT JOIN ", 0, ""},
    {" ON ", true, "~::~", 1, "ON "},
    {" OR ", true, "~::~", 2, "OR "},
    {" ORDER\\s{1,}BY", true, "~::~ORDER BY ", 0, ""},
    {" OVER ", true, "~::~", 1, "OVER "},
    {"\\(\\s{0,}SELECT ", true, "~::~(SELECT ", 0, ""},
    {"\\)\\s{0,}SELECT ", true, ")~::~SELECT ", 0, ""},
    {" THEN ", true, " THEN~::~", 1, ""},
    {" UNION ", true, "~::~UNION~::~", 0, ""},
    {" USING ", true, "~::~USING ", 0, ""},
    {" WHEN ", true, "~::~", 1, "WHEN "},
    {" WHERE ", true, "~::~WHERE ", 0, ""},
    {" WITH ", true, "~::~WITH ", 0, ""},
    {" ALL ", true, " ALL ", 0, ""},
    {" AS ", true, " AS ", 0, ""},
    {" ASC ", true, " ASC ", 0, ""},
    {" DESC ", true, " DESC ", 0, ""},
    {" DISTINCT ", true, " DISTINCT ", 0, ""},
    {" EXISTS ", true, " EXISTS ", 0, ""},
    {" NOT ", true, " NOT ", 0, ""},
    {" NULL ", true, " NULL ", 0, ""},
    {" LIKE ", true, " LIKE ", 0, ""},
    // White space before SELECT goes, except where it parts SELECT from a name or value before it
    // ("INSERT INTO t SELECT", "AS SELECT", "UNION ALL SELECT"); a SELECT that ends a longer word
    // is not the keyword.
    {"(?<![\\w$\\x80-\\xff])\\s{0,}SELECT ", true, "SELECT ", 0, ""},
}};

struct Patterns {
  RegexPtr white_space = compile("\\s{1,}", false);
  RegexPtr marks = compile("~::~{1,}", false);
  RegexPtr leading_line_feeds = compile("^\\n{1,}", false);
  RegexPtr line_feeds = compile("\\n{1,}", false);
  RegexPtr space_before_open = compile("\\s{1,}\\(", false);
  RegexPtr space_before_close = compile("\\s{1,}\\)", false);
  std::vector<RegexPtr> keywords;

  Patterns() {
    for (const Rule& rule : keyword_rules) keywords.push_back(compile(rule.pattern, rule.caseless));
  }
};

// Compiled once per process, on first use, and shared by every formatter.
const Patterns& patterns() {
  static const Patterns shared;
  return shared;
}

std::string repeat(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

// Cuts SQL text (shielded spans already swapped out) into the segments that each start a line.
std::vector<std::string> split_sql(const std::string& sql, const std::string& unit) {
  const Patterns& p = patterns();
  std::string text = replace(p.white_space, sql, " ");
  for (std::size_t i = 0; i < keyword_rules.size(); ++i) {
    const Rule& rule = keyword_rules[i];
    text = replace(p.keywords[i], text, rule.before + repeat(unit, rule.units) + rule.after);
  }
  text = replace(p.marks, text, std::string(MARK));
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    std::size_t found = text.find(MARK, start);
    segments.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
    if (found == std::string::npos) break;
    start = found + MARK.size();
  }
  return segments;
}

// A segment cut before and after each single-quoted literal it holds: pieces at odd positions are
// literals.
std::vector<std::string> split_at_literals(const std::string& segment, const Masked& masked) {
  std::vector<std::string> pieces{std::string()};
  if (masked.spans.empty()) {
    pieces.back() = segment;
    return pieces;
  }
  std::size_t pos = 0;
  while (pos < segment.size()) {
    std::size_t found = segment.find(masked.sentinel, pos);
    if (found == std::string::npos) {
      pieces.back().append(segment, pos, std::string::npos);
      break;
    }
    pieces.back().append(segment, pos, found - pos);
    pos = found;
    std::size_t index = read_mark(segment, masked.sentinel, pos);
    std::string mark = segment.substr(found, pos - found);
    if (masked.spans[index].kind == Shield::LITERAL) {
      pieces.push_back(mark);
      pieces.emplace_back();
    } else {
      pieces.back() += mark;
    }
  }
  return pieces;
}

int paren_balance(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '(')) -
         static_cast<int>(std::count(text.begin(), text.end(), ')'));
}

// "(" then, after optional white space, an upper-case SELECT.
bool opens_subquery(const std::string& text) {
  for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    std::size_t i = open + 1;
    while (i < text.size() && g_ascii_isspace(text[i])) ++i;
    if (text.compare(i, 6, "SELECT") == 0) return true;
  }
  return false;
}

void break_commas(std::string& text, const std::string& unit) {
  const std::string replacement = ",\n" + unit + unit;
  std::string out;
  for (char c : text) {
    if (c == ',') out += replacement;
    else out += c;
  }
  text = std::move(out);
}

bool valid_utf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

const model::core::ClassInfo& Formatter::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<Formatter>("OrvandelVossaSupportsDatabaseFormatter").build();
  return info;
}

Formatter::Formatter() : m_indent_unit("    ") {
  m_indent_table.push_back("\n");
  for (int depth = 1; depth <= MAX_DEPTH; ++depth) m_indent_table.push_back(m_indent_table.back() + m_indent_unit);
}

std::shared_ptr<Formatter> Formatter::create() { return std::make_shared<Formatter>(); }

void Formatter::option(const std::string& name, const std::string& value) { m_options.insert_or_assign(name, value); }

std::string Formatter::beautify(const std::string& statements) const {
  if (!valid_utf8(statements)) return statements;
  try {
    const Patterns& p = patterns();
    const Masked masked = mask(statements);
    if (masked.sentinel.empty()) return statements;
    const std::string& unit = m_indent_unit;
    const std::vector<std::string>& table = m_indent_table;
    auto line_start = [&](int depth) -> const std::string& {
      return table[static_cast<std::size_t>(std::min(depth, MAX_DEPTH))];
    };

    std::string out;
    int depth = 0;
    int level = 0;
    for (const std::string& segment : split_sql(masked.text, unit)) {
      std::vector<std::string> pieces = split_at_literals(segment, masked);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string& piece = pieces[i];
        const bool literal = i % 2 == 1;
        if (!literal) {
          level += paren_balance(piece);
          if (piece.find("SELECT") != std::string::npos) break_commas(piece, unit);
          if (opens_subquery(piece)) {
            ++depth;
            out += line_start(depth) + piece;
            continue;
          }
        }
        // A literal, and the text after it, stay on the line where the literal began.
        if (i > 0) out += piece;
        else out += line_start(depth) + piece;
        if (level < 1 && depth > 0) --depth;
      }
    }
    out = replace(p.leading_line_feeds, out, "");
    out = replace(p.line_feeds, out, "\n");
    return unmask(out, masked);
  } catch (const Glib::Error&) {
    return statements;
  }
}

std::string Formatter::minify(const std::string& statements) const {
  if (!valid_utf8(statements)) {
    g_warning("Failed to minify statements: %s", "the text is not valid UTF-8");
    return statements;
  }
  const Masked masked = mask(statements);
  if (masked.sentinel.empty()) return statements;
  const Patterns& p = patterns();
  std::string text = masked.text;
  try {
    text = replace(p.white_space, text, " ");
    text = replace(p.space_before_open, text, "(");
    text = replace(p.space_before_close, text, ")");
  } catch (const Glib::Error& error) {
    g_warning("Failed to minify statements: %s", error.what());
  }
  return unmask(text, masked);
}

}  // namespace orvandel::vossa::supports::database
