/*
 * Builds SQL conditions from filter rows. parse cuts the row at "<;>", has quote_column quote its
 * first part as an identifier and hands the rest to condition, which picks the SQL form by
 * operator. Callers that already hold a column as SQL enter at condition directly. No state is
 * kept between calls; the helpers pass views into the caller's text, and the result is a new
 * string.
 */
#include "vossa/supports/database/filter_parser.hpp"

#include <vector>

#include <glib.h>

#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database {

namespace {

// Gives at least one part, even for empty text, so callers may read index 0 unchecked.
// Neighbouring separators give empty parts: "a,,b" becomes "a", "", "b". The separator must not be
// empty, or the loop would not advance. The parts are views and live only as long as the text.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// An operator that goes into the text as it is: a comparison, or a word that cannot end the
// condition or start another.
bool plain_operator(std::string_view token) {
  // Quotes, parentheses, commas, semicolons and non-ASCII bytes all fail here.
  for (char c : token)
    if (!g_ascii_isalnum(c) && c != ' ' && c != '=' && c != '<' && c != '>' && c != '!') return false;
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// A part already in `quote` (doubled inside) is one name, dots and all, so that a column whose name
// holds a "." can be named.
std::string FilterParser::quote_column(std::string_view column, char quote) {
  std::string name;
  std::size_t at = 0;
  for (;;) {
    std::string part;
    if (at < column.size() && column[at] == quote) {
      const std::size_t end = SqlText::quoted_end(column, at, false);
      // A lone opening quote is not its own closing one, hence the end > at + 1 test; an unclosed
      // part keeps all its characters after the opening quote.
      const bool closed = end > at + 1 && column[end - 1] == quote && end <= column.size();
      const std::string_view inside = column.substr(at + 1, (closed ? end - 1 : end) - at - 1);
      for (std::size_t i = 0; i < inside.size(); ++i) {
        part += inside[i];
        if (inside[i] == quote) ++i;  // a doubled quote stands for one
      }
      at = end;
    } else {
      const std::size_t dot = column.find('.', at);
      part = column.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
      at = dot == std::string_view::npos ? column.size() : dot;
    }
    // The part is bare by now, so quoting starts afresh: `a``b` was read as a`b before it gets
    // here.
    name += SqlText::quote_identifier(part, quote);
    if (at >= column.size() || column[at] != '.') return name;
    name += '.';
    ++at;
  }
}

std::string FilterParser::parse(std::string_view expression, char quote, const Escape& escape) {
  const auto items = split(expression, "<;>");
  const std::string_view op = items.size() > 1 && !items[1].empty() ? items[1] : std::string_view("=");
  const std::string_view value = items.size() > 2 ? items[2] : std::string_view();
  return condition(quote_column(items[0], quote), op, value, escape);
}

std::string FilterParser::condition(const std::string& name, std::string_view operation, std::string_view value,
                                    const Escape& escape, bool number) {
  const std::string_view op = operation.empty() ? std::string_view("=") : operation;
  auto literal = [&](std::string_view text) {
    if (number) {
      const auto bare = trimmed(text);
      if (helpers::DatabaseHelper::is_number(bare)) return std::string(bare);
    }
    return "'" + escape(text) + "'";
  };
  // LIKE escaping comes first, so that the literal escaping also covers what it adds. The
  // wildcards join after both and keep their meaning: PREFIX with 50% matches text starting with
  // "50%".
  auto pattern = [&](const char* before, const char* after) {
    return "'" + std::string(before) + escape(SqlText::escape_like(value)) + after + "'";
  };
  // An empty value still yields one literal, so IN never gets empty parentheses. Blanks after a
  // comma stay in a quoted literal: "a, b" gives 'a', ' b'.
  auto list = [&]() {
    std::string text;
    for (const auto part : split(value, ",")) {
      if (!text.empty()) text += ", ";
      text += literal(part);
    }
    return text;
  };
  // Parts after the second are ignored; "5" alone gives '5' AND ''.
  auto range = [&]() {
    const auto parts = split(value, ",");
    return literal(parts[0]) + " AND " + literal(parts.size() > 1 ? parts[1] : std::string_view());
  };

  // Names match in exact case, so "like" falls through to the last line and takes its value as a
  // plain literal, without added wildcards.
  if (op == "NULL") return name + " IS NULL";
  if (op == "!NULL") return name + " IS NOT NULL";
  if (op == "EMPTY") return name + " = ''";
  if (op == "!EMPTY") return name + " <> ''";
  if (op == "CONTAINS") return name + " LIKE " + pattern("%", "%");
  if (op == "!CONTAINS") return name + " NOT LIKE " + pattern("%", "%");
  if (op == "PREFIX") return name + " LIKE " + pattern("", "%");
  if (op == "!PREFIX") return name + " NOT LIKE " + pattern("", "%");
  if (op == "SUFFIX") return name + " LIKE " + pattern("%", "");
  if (op == "!SUFFIX") return name + " NOT LIKE " + pattern("%", "");
  if (op == "REGEXP") return name + " REGEXP " + literal(value);
  if (op == "!REGEXP") return name + " NOT REGEXP " + literal(value);
  if (op == "BETWEEN") return name + " BETWEEN " + range();
  if (op == "!BETWEEN") return name + " NOT BETWEEN " + range();
  if (op == "IN") return name + " IN (" + list() + ")";
  if (op == "!IN") return name + " NOT IN (" + list() + ")";
  if (op == "CUSTOMIZE") return std::string(value);
  // Must follow the named operators: words such as IN would pass this test too and lose their own
  // form.
  if (!plain_operator(op)) return "";
  return name + " " + std::string(op) + " " + literal(value);
}

}  // namespace orvandel::vossa::supports::database
