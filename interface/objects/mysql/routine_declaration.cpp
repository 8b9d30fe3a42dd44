/*
 * Splits the text of a routine's parameter into pieces that can be edited apart, and joins them
 * again. ParameterText cuts off the test value, the direction and the name in that order and
 * leaves the rest to TypeText. Composing writes single spaces between the pieces, so spacing may
 * differ from the text that was parsed.
 */
#include "interface/objects/mysql/routine_declaration.hpp"

#include <glib.h>
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::objects::mysql {

namespace {

// Empty pieces add no space, so a parameter without a direction starts directly with its name.
std::string joined(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const auto& piece : pieces)
    if (!piece.empty()) text += (text.empty() ? "" : " ") + piece;
  return text;
}

// The end of the parenthesised text that starts at `open`, quotes inside skipped; npos when open.
std::size_t closing(const std::string& text, std::size_t open) {
  char quote = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      // A backslash takes the next character with it, so an escaped quote doesn't end the quoted
      // text. A doubled quote needs no case of its own, as it closes and opens again at once.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ')') {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

TypeText TypeText::parse(const std::string& text) {
  const std::string rest = vossa::helpers::StringHelper::trim(text);
  TypeText type;
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '(' && !g_ascii_isspace(rest[end])) ++end;
  type.word = rest.substr(0, end);
  std::size_t next = end;
  while (next < rest.size() && g_ascii_isspace(rest[next])) ++next;
  // `end` moves past the parentheses only when they are closed. For "int(10" it stays behind the
  // word, so "(10" lands in the suffix and no text is lost.
  if (next < rest.size() && rest[next] == '(') {
    const std::size_t close = closing(rest, next);
    if (close != std::string::npos) {
      type.extra = vossa::helpers::StringHelper::trim(rest.substr(next + 1, close - next - 1));
      end = close + 1;
    }
  }
  type.suffix = vossa::helpers::StringHelper::trim(rest.substr(end));
  return type;
}

std::string TypeText::compose() const { return joined({word + (extra.empty() ? "" : "(" + extra + ")"), suffix}); }

ParameterText ParameterText::parse(const std::string& entry) {
  ParameterText parameter;
  std::string rest = entry;
  // The value is cut off first, or its text would end up in the type's suffix.
  const std::size_t arrow = rest.find(" =>");
  if (arrow != std::string::npos) {
    parameter.value = vossa::helpers::StringHelper::trim(rest.substr(arrow + 3));
    rest = rest.substr(0, arrow);
  }
  rest = vossa::helpers::StringHelper::trim(rest);
  for (const char* direction : {"INOUT", "IN", "OUT"}) {
    const std::size_t length = std::string(direction).size();
    // The space after the keyword is required, so a parameter called "index" keeps its first two
    // letters. The direction is stored in upper case however it was written.
    if (rest.size() > length && g_ascii_strncasecmp(rest.c_str(), direction, length) == 0 &&
        g_ascii_isspace(rest[length])) {
      parameter.direction = direction;
      rest = vossa::helpers::StringHelper::trim(rest.substr(length));
      break;
    }
  }
  std::size_t end = 0;
  // In "`a``b` int" the doubled backquote is stepped over and the name is the first six
  // characters. Without a closing backquote the whole rest becomes the name and the type stays
  // empty.
  if (!rest.empty() && rest[0] == '`') {
    // A quoted name ends at a backquote that is not doubled.
    for (end = 1; end < rest.size(); ++end) {
      if (rest[end] != '`') continue;
      if (end + 1 < rest.size() && rest[end + 1] == '`') {
        ++end;
        continue;
      }
      ++end;
      break;
    }
  } else {
    while (end < rest.size() && !g_ascii_isspace(rest[end])) ++end;
  }
  parameter.name = rest.substr(0, end);
  parameter.type = TypeText::parse(rest.substr(end));
  return parameter;
}

std::string ParameterText::compose(bool with_value) const {
  const std::string declaration = joined({direction, name, type.compose()});
  return with_value ? declaration + " => " + value : declaration;
}

}  // namespace orvandel::interface::objects::mysql
