/*
 * Builds the text of a SELECT statement from pieces that are SQL already. Each clause function
 * turns a list of items into an indented text that starts on a new line, and statement sets the
 * keywords before these texts and joins them; limit writes its own keywords. The remaining
 * functions judge or split what a user typed. Nothing is kept between calls, so the order of calls
 * is free.
 */
#include "interface/builder/clause_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <glib.h>

namespace orvandel::interface::builder {

namespace {

std::string indent(std::size_t n) { return std::string(n, ' '); }

// A comma and CROSS JOIN take no ON. An empty join means that no join is waiting, as before the
// first entity.
bool writes_on(const std::string& join, const std::string& condition) {
  return !join.empty() && !condition.empty() && join != "," && join != "CROSS JOIN";
}

// The decimal reading of a text that passed the whole-number test: "0x10" reads 0, "010" 10.
std::int64_t decimal(const std::string& text) { return g_ascii_strtoll(text.c_str(), nullptr, 10); }

}  // namespace

// Base 0 accepts leading blanks and a sign, so "-5" passes; "12a" fails because the reading stops
// before the end of the text. errno is cleared first because strtoll sets it on overflow but never
// resets it.
bool ClauseText::is_whole_number(const std::string& text) {
  if (text.empty()) return true;
  errno = 0;
  char* end = nullptr;
  std::strtoll(text.c_str(), &end, 0);
  return errno != ERANGE && end == text.c_str() + text.size();
}

std::string ClauseText::select(bool distinct, const std::vector<SelectItem>& items) {
  std::string text = distinct ? "DISTINCT" : "";
  for (const auto& item : items) {
    text += "\n  " + item.name;
    text += item.alias.empty() ? "," : " AS " + item.alias + ",";
  }
  // Every item ends in a comma and the last one is cut here. "*" is written without one, so
  // nothing may be cut in that case.
  if (items.empty()) text += "\n  *";
  else text.pop_back();
  return text;
}

// A join waits in `join` and `condition` until what it joins has been written. Entity a, LEFT JOIN
// on c, entity b give the lines a, LEFT JOIN, b, ON, and c two blanks deeper.
std::string ClauseText::from(const std::vector<FromItem>& items) {
  std::string text;
  std::vector<std::string> stack;
  std::string join, condition;
  // Each open bracket keeps two strings on the stack, its join and its condition, so the depth is
  // half the size.
  auto depth = [&] { return stack.size() / 2; };
  // Clearing both afterwards keeps the same ON from being written again at a later entity or
  // bracket.
  auto write_on = [&] {
    text += "\n" + indent(2 * depth() + 2) + "ON\n" + indent(2 * depth() + 4) + condition;
    join.clear();
    condition.clear();
  };
  for (const auto& item : items) {
    switch (item.kind) {
      case FromItem::Kind::ENTITY:
        text += "\n" + indent(2 * depth() + 2) + item.text;
        if (!item.alias.empty()) text += " " + item.alias;
        if (writes_on(join, condition)) write_on();
        break;
      case FromItem::Kind::JOIN:
        join = item.text;
        // A comma stays on the line of the entity before it; other joins get a line of their own.
        text += join == "," ? "," : "\n" + indent(2 * depth() + 2) + join;
        condition = item.condition;
        break;
      case FromItem::Kind::OPEN:
        text += "\n" + indent(2 * depth() + 2) + "(";
        // The whole bracket is what the waiting join joins, so its ON must come after the closing
        // bracket. Clearing the pair keeps the first entity inside from taking it.
        stack.push_back(join);
        stack.push_back(condition);
        join.clear();
        condition.clear();
        break;
      case FromItem::Kind::CLOSE:
        // A closing bracket without an open one writes nothing, as there is no pair to take back.
        if (stack.empty()) break;
        // The pair is still on the stack here, so 2 * depth matches the opening bracket: both
        // stand at two blanks for the outermost one.
        text += "\n" + indent(2 * depth()) + ")";
        condition = stack.back();
        stack.pop_back();
        join = stack.back();
        stack.pop_back();
        if (writes_on(join, condition)) write_on();
        break;
    }
  }
  return text;
}

// "a = 1" with AND, then "b = 2", give "\n  a = 1 AND\n  b = 2\n". The text starts with a line
// feed, so dropping the last character works without items too and leaves an empty text.
std::string ClauseText::conditions(const std::vector<ConditionItem>& items, bool keep_last_line_feed) {
  std::string text = "\n";
  std::size_t depth = 0;
  auto ending = [](const std::string& connector) { return connector.empty() ? "\n" : " " + connector + "\n"; };
  for (const auto& item : items) {
    switch (item.kind) {
      case ConditionItem::Kind::OPEN:
        text += indent(2 * depth + 2) + "(\n";
        ++depth;
        break;
      case ConditionItem::Kind::CLOSE:
        // The depth is unsigned, so a surplus closing bracket must not lower it below 0.
        if (depth > 0) --depth;
        text += indent(2 * depth + 2) + ")" + ending(item.connector);
        break;
      case ConditionItem::Kind::CONDITION: text += indent(2 * depth + 2) + item.text + ending(item.connector); break;
    }
  }
  if (!keep_last_line_feed) text.pop_back();
  return text;
}

std::string ClauseText::group(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += "\n  " + name + ",";
  if (text.size() > 1) text.pop_back();
  return text;
}

std::string ClauseText::order(const std::vector<OrderItem>& items) {
  std::string text;
  for (const auto& item : items) {
    text += "\n  " + item.column;
    text += item.method == "NONE" || item.method.empty() ? "," : " " + item.method + ",";
  }
  if (text.size() > 1) text.pop_back();
  return text;
}

std::string ClauseText::limit(const std::vector<LimitEntry>& entries) {
  std::int64_t count = 0, offset = 0;
  for (const auto& entry : entries) {
    // Blanks are stripped first because a trailing one would fail the whole-number test.
    // g_strstrip works in place and returns the pointer it was given, so that pointer is the one
    // to free.
    const std::string text = [&] {
      gchar* stripped = g_strstrip(g_strdup(entry.text.c_str()));
      std::string result = stripped;
      g_free(stripped);
      return result;
    }();
    // Later entries replace earlier ones of the same kind. An empty text counts as whole and reads
    // 0, so an empty count gives LIMIT 0, while "abc" gives LIMIT 1000.
    const bool whole = is_whole_number(text);
    if (entry.offset) offset = whole ? decimal(text) : 0;
    else count = whole ? decimal(text) : 1000;
  }
  return "LIMIT " + std::to_string(count) + "\nOFFSET " + std::to_string(offset);
}

std::string ClauseText::statement(const Clauses& clauses) {
  std::string text = "SELECT " + clauses.select + " \n";
  text += "FROM " + clauses.from + " \n";
  if (clauses.where) text += "WHERE " + *clauses.where + " \n";
  if (clauses.group) text += "GROUP BY " + *clauses.group + " \n";
  if (clauses.having) text += "HAVING " + *clauses.having + " \n";
  if (clauses.order) text += "ORDER BY " + *clauses.order + "\n";
  if (clauses.limit) text += *clauses.limit + "\n";
  return text;
}

bool ClauseText::is_name(const std::string& text) {
  // Name characters (letters of any script too), dots and backquotes only: anything else (a blank,
  // an operator, a bracket) makes an expression.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters; the cast is needed because char
    // may be signed.
    return g_ascii_isalnum(c) || c == '_' || c == '$' || c == '.' || c == '`' || static_cast<unsigned char>(c) >= 0x80;
  });
}

// Splits at white space outside backquotes, so "`my t` i" gives "`my t`" and "i". Any shape other
// than two words, or three with AS in the middle, comes back whole as the name, with no alias.
std::pair<std::string, std::string> ClauseText::entity_and_alias(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && g_ascii_isspace(text[at])) ++at;
    const std::size_t start = at;
    bool quoted = false;
    while (at < text.size() && (quoted || !g_ascii_isspace(text[at]))) {
      if (text[at] == '`') quoted = !quoted;
      ++at;
    }
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  if (words.size() == 3 && g_ascii_strcasecmp(words[1].c_str(), "AS") == 0) return {words[0], words[2]};
  if (words.size() == 2) return {words[0], words[1]};
  return {text, ""};
}

}  // namespace orvandel::interface::builder
