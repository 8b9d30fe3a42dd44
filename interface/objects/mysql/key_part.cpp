/*
 * Converts one key part between text and its name, prefix length and order, and splits a
 * comma-separated list of parts. parse takes the text apart from the right, order first, then
 * length, then the quoted name, and to_text puts the pieces together the other way round.
 */
#include "interface/objects/mysql/key_part.hpp"

#include <glib.h>

namespace orvandel::interface::objects::mysql {

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The text must be longer than the space and word, so a column named just "desc" is not taken for
// an order.
bool ends_with_word(const std::string& text, const char* word) {
  const std::string tail = std::string(" ") + word;
  return text.size() > tail.size() &&
         g_ascii_strcasecmp(text.substr(text.size() - tail.size()).c_str(), tail.c_str()) == 0;
}

// Bytes from 0x80 up pass, so names with non-ASCII UTF-8 letters go unquoted.
bool plain_word(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!g_ascii_isalnum(c) && c != '_' && c != '$' && c < 0x80) return false;
  return true;
}

}  // namespace

// For "id(10) DESC" the order is "DESC", which leaves "id(10)"; then length becomes 10 and name
// "id".
KeyPart KeyPart::parse(const std::string& text) {
  KeyPart part;
  std::string rest = trim(text);
  for (const char* word : {"ASC", "DESC"}) {
    if (ends_with_word(rest, word)) {
      part.order = rest.substr(rest.size() - std::char_traits<char>::length(word));
      rest = trim(rest.substr(0, rest.size() - part.order.size()));
      break;
    }
  }
  if (!rest.empty() && rest.back() == ')') {
    const auto open = rest.rfind('(');
    const std::string digits = open == std::string::npos ? "" : rest.substr(open + 1, rest.size() - open - 2);
    // Only digits count as a length, so an expression such as "(lower(x))" stays whole as the
    // name.
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
      part.length = g_ascii_strtoll(digits.c_str(), nullptr, 10);
      rest = trim(rest.substr(0, open));
    }
  }
  if (rest.size() >= 2 && rest.front() == '`' && rest.back() == '`') {
    std::string name;
    for (std::size_t i = 1; i + 1 < rest.size(); ++i) {
      name += rest[i];
      // A doubled backtick stands for one: "`a``b`" gives a`b.
      if (rest[i] == '`' && rest[i + 1] == '`') ++i;
    }
    rest = name;
  }
  part.name = rest;
  return part;
}

std::vector<std::string> KeyPart::split(const std::string& list) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (char c : list) {
    // A doubled backtick flips the flag twice and so changes nothing; "a, `b,c`" gives two parts.
    if (c == '`') quoted = !quoted;
    if (c == ',' && !quoted) {
      items.push_back(trim(item));
      item.clear();
    } else {
      item += c;
    }
  }
  // An empty list gives no items, but "a," gives "a" and an empty one.
  if (!trim(item).empty() || !items.empty()) items.push_back(trim(item));
  return items;
}

std::string KeyPart::to_text() const {
  if (name.empty()) return {};
  std::string text;
  // A name that starts with a parenthesis is an expression, and quoting would turn it into a
  // column name.
  if (plain_word(name) || name.front() == '(') {
    text = name;
  } else {
    text = "`";
    for (char c : name) {
      if (c == '`') text += '`';
      text += c;
    }
    text += '`';
  }
  if (length > 0) text += "(" + std::to_string(length) + ")";
  if (!order.empty()) text += " " + order;
  return text;
}

}  // namespace orvandel::interface::objects::mysql
