#pragma once

#include <string>
#include <string_view>

namespace orvandel::vossa::supports::data::extractors {

// How a language writes a string literal: its quote, how it escapes a control character and the
// characters besides the quote and the backslash that need a backslash. Line feed, carriage return
// and tab are always \n, \r and \t.
struct StringLiteral {
  enum class Control {
    UNICODE,  // \u00xx
    HEX,      // \xXX
    DECIMAL,  // \ddd
  };

  char quote = '"';
  Control control = Control::HEX;
  const char* also_escaped = "";
  bool short_forms = false;      // \b and \f for backspace and form feed
  bool line_separators = false;  // U+2028 and U+2029 as \u2028 and \u2029

  static const StringLiteral JSON;

  // Appends the text between quotes, escaped.
  void append(std::string& out, std::string_view text) const;
  // Whether the text holds a control character (DEL included).
  static bool has_control(std::string_view text);
};

}  // namespace orvandel::vossa::supports::data::extractors
