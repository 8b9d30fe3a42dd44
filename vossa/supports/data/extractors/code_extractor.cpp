/*
 * Writes a table as a data literal in the source syntax of a scripting language, picked by the
 * ACTION option. write_export() lays out the brackets, commas and indents, while key_of() and
 * value_of() produce the names and values in the chosen language. Both build their string literals
 * through append_string(), so the escaping rules sit in one table. Rows become keyed records, or
 * with TRANSPOSE lists keyed by the first column.
 */
#include "vossa/supports/data/extractors/code_extractor.hpp"

#include "marnel/data/iinteger.hpp"
#include "marnel/data/inumeric.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "vossa/supports/data/extractors/string_literal.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

enum class Language { JAVASCRIPT, LUA, PHP, PYTHON, RUBY };

// The string literals of each language; PHP and Ruby would expand "$" and "#" in double quotes.
const StringLiteral& literal_of(Language language) {
  static const StringLiteral javascript = {'"', StringLiteral::Control::UNICODE, "", false, true};
  static const StringLiteral lua = {'"', StringLiteral::Control::DECIMAL, "", false, false};
  static const StringLiteral php = {'"', StringLiteral::Control::HEX, "$", false, false};
  static const StringLiteral python = {'"', StringLiteral::Control::HEX, "", false, false};
  static const StringLiteral ruby = {'"', StringLiteral::Control::HEX, "#", false, false};
  switch (language) {
    case Language::JAVASCRIPT: return javascript;
    case Language::LUA: return lua;
    case Language::PHP: return php;
    case Language::PYTHON: return python;
    case Language::RUBY: return ruby;
  }
  return javascript;
}

void append_string(std::string& out, std::string_view text, Language language, char quote = '"') {
  // Works on a copy, since the style returned is shared by all calls and the quote may differ for
  // this one.
  StringLiteral style = literal_of(language);
  style.quote = quote;
  style.append(out, text);
}

// ASCII only: "user_id" passes, while "2fa", "first name" and an empty name fail and have to be
// quoted. The dollar sign is accepted for JavaScript keys.
bool is_identifier(std::string_view text, bool dollar) {
  if (text.empty() || g_ascii_isdigit(text[0])) return false;
  for (char c : text)
    if (!(g_ascii_isalnum(c) || c == '_' || (dollar && c == '$'))) return false;
  return true;
}

// Lua does not accept its reserved words as bare keys, so a column named "end" is written as
// ["end"] = and not as end =.
bool is_lua_keyword(std::string_view text) {
  for (const char* word :
       {"and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"})
    if (text == word) return true;
  return false;
}

// The key part of a member or entry line, up to the value.
std::string key_of(std::string_view key, Language language) {
  std::string out;
  switch (language) {
    case Language::JAVASCRIPT:
      if (is_identifier(key, true)) out.append(key);
      else append_string(out, key, language);
      return out + ": ";
    case Language::LUA:
      if (is_identifier(key, false) && !is_lua_keyword(key)) {
        out.append(key);
      } else {
        out += '[';
        append_string(out, key, language);
        out += ']';
      }
      return out + " = ";
    case Language::PHP: append_string(out, key, language); return out + " => ";
    case Language::PYTHON: append_string(out, key, language, '\''); return out + ": ";
    case Language::RUBY:
      if (is_identifier(key, false)) out.append(key);
      else append_string(out, key, language);
      return out + ": ";
  }
  return out;
}

std::string value_of(const model::data::ValuePtr& value, Language language) {
  // Comes first because the code below dereferences the value.
  if (!value || value->get_is_null()) {
    switch (language) {
      case Language::LUA:
      case Language::RUBY: return "nil";
      case Language::PYTHON: return "None";
      default: return "null";
    }
  }
  std::string text;
  if (auto binary = std::dynamic_pointer_cast<model::data::ValueBinary>(value)) {
    if (!binary->is_text()) return "0x" + binary->to_string();
    // Uses the bytes themselves, because to_string() gives the hexadecimal form used just above.
    append_string(text, binary->get_bytes(), language);
    return text;
  }
  std::string own = value->to_string();
  bool number = dynamic_cast<const model::data::INumeric*>(value.get()) ||
                dynamic_cast<const model::data::IInteger*>(value.get());
  // Both the value's class and its text must be numeric: 1.5 goes in bare, while a text such as
  // "+5" or one that is no plain decimal becomes a string literal.
  if (number && BaseExtractor::is_number_text(own) && own.front() != '+') return own;
  append_string(text, own, language);
  return text;
}

}  // namespace

std::shared_ptr<CodeExtractor> CodeExtractor::create() { return std::shared_ptr<CodeExtractor>(new CodeExtractor()); }

std::int64_t CodeExtractor::write_export(const model::data::TableModel& model, TextSink& sink,
                                         const contracts::data::ProgressCallback& progress) {
  // The name must match exactly, in lower case. An unknown one returns -1 before anything is
  // written, so the caller's buffer or file stays as it was.
  std::string name = contracts::data::get_option(get_options(), "ACTION");
  Language language;
  if (name == "javascript") language = Language::JAVASCRIPT;
  else if (name == "lua") language = Language::LUA;
  else if (name == "php") language = Language::PHP;
  else if (name == "python") language = Language::PYTHON;
  else if (name == "ruby") language = Language::RUBY;
  else return -1;

  bool transpose = contracts::data::get_option_flag(get_options(), "TRANSPOSE", false);
  guint rows = model.get_n_rows();
  std::size_t columns = model.get_n_columns();
  std::string indent = rows == 1 ? "\t" : "\t\t";
  bool brackets = language == Language::PHP;
  bool curly = language == Language::LUA;
  std::string open, close;
  // Outside PHP and Lua, one row is a single object in braces, two or more are a list of objects,
  // and a transposed table is an object of lists. Lua uses braces and PHP square brackets at each
  // level.
  if (transpose || curly || (!brackets && rows < 2)) {
    open = brackets ? "[" : "{";
    close = brackets ? "]" : "}";
  } else {
    open = "[";
    close = "]";
  }
  std::string row_open = brackets ? "\t[" : "\t{";
  std::string row_close = brackets ? "\t]" : "\t}";

  sink.write(open + "\n");
  std::string text;
  for (guint row = 0; row < rows; ++row) {
    // The comma goes before each row but the first, so the last row has none and its line break is
    // left to the closing write.
    text = row == 0 ? "" : ",\n";
    if (transpose) {
      // The first column names the entry and the others fill its list: in JavaScript a row of 7,
      // "a" and 3 becomes "7": [ "a", 3 ], spread over lines. A missing value gives an empty key.
      auto key = model.get_value_at(0, row);
      text += "\t" + key_of(key ? key->to_string() : std::string(), language);
      text += curly ? "{\n" : "[\n";
      for (std::size_t c = 1; c < columns; ++c) {
        if (c > 1) text += ",\n";
        text += indent + value_of(model.get_value_at(c, row), language);
      }
      // With only the key column the list is empty, and this test avoids a blank line in it.
      if (columns > 1) text += "\n";
      text += curly ? "\t}" : "\t]";
    } else {
      // A single row has no brackets of its own, because the outer pair already encloses its
      // members; that is also why its indent is one tab shorter.
      if (rows >= 2) text += row_open + "\n";
      for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) text += ",\n";
        text += indent + key_of(model.get_columns()[c]->get_name(), language) +
                value_of(model.get_value_at(c, row), language);
      }
      if (rows >= 2) text += "\n" + row_close;
    }
    sink.write(text);
    report_progress(progress, rows, row + 1, {});
  }
  // Without rows only the outer pair is written. The count of 0 then lets the base class decide
  // whether a file is kept.
  sink.write((rows > 0 ? "\n" : "") + close + "\n");
  return rows;
}

}  // namespace orvandel::vossa::supports::data::extractors
