/*
 * Writes text as a quoted literal by testing each byte against the rules held in a StringLiteral;
 * the first branch that matches wins, so the order matters. UTF-8 sequences pass through byte by
 * byte, except the two line separators when these are escaped.
 */
#include "vossa/supports/data/extractors/string_literal.hpp"

#include <cstdio>
#include <cstring>

namespace orvandel::vossa::supports::data::extractors {

const StringLiteral StringLiteral::JSON = {'"', StringLiteral::Control::UNICODE, "", true, false};

bool StringLiteral::has_control(std::string_view text) {
  for (char c : text) {
    // Where char is signed, UTF-8 bytes are negative and would pass for control characters without
    // the cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

void StringLiteral::append(std::string& out, std::string_view text) const {
  out += quote;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    // strchr also finds the terminator of its string, so a NUL byte would match any set; the test
    // sends it on to the numeric escapes.
    if (c == quote || c == '\\' || (c != '\0' && std::strchr(also_escaped, c))) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (short_forms && c == '\b') {
      out += "\\b";
    } else if (short_forms && c == '\f') {
      out += "\\f";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      switch (control) {
        case Control::UNICODE: std::snprintf(escape, sizeof escape, "\\u%04x", byte); break;
        case Control::HEX: std::snprintf(escape, sizeof escape, "\\x%02X", byte); break;
        case Control::DECIMAL: std::snprintf(escape, sizeof escape, "\\%03u", byte); break;
      }
      out += escape;
    } else if (line_separators && text.compare(i, 2, "\xE2\x80") == 0 && i + 2 < text.size() &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // The separator has three bytes: two are skipped here and the loop steps over the third.
      i += 2;
    } else {
      out += c;
    }
  }
  out += quote;
}

}  // namespace orvandel::vossa::supports::data::extractors
