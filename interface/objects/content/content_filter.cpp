/*
 * Turns the rows of a data browser's filter bar into SQL fragments: a column list, a WHERE
 * condition and an ORDER BY list. Column names are quoted here, while the SQL of a single
 * condition comes from the two callbacks handed to build_wheres, which chooses between them,
 * balances the brackets and joins the pieces. Apart from the operator table, which is built on
 * first use and then only read, nothing is kept between calls.
 */
#include "interface/objects/content/content_filter.hpp"

#include <glib.h>

#include "interface/builder/ioperations.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::interface::objects {

using vossa::helpers::DatabaseHelper;

// The arrays of IOperations are parallel: index i must mean the same operator in each. The table
// never changes once built, so the pointers find_operation returns stay valid until the program
// ends.
const std::vector<ContentFilter::Operation>& ContentFilter::operations() {
  static const std::vector<Operation> table = [] {
    using builder::IOperations;
    std::vector<Operation> all;
    for (std::size_t i = 0; i < IOperations::N_OPERATIONS; ++i)
      all.push_back({IOperations::OPERATIONS_SYMBOL[i], IOperations::OPERATIONS_LABEL[i],
                     IOperations::OPERATIONS_WIDGET[i] != 0});
    return all;
  }();
  return table;
}

const ContentFilter::Operation* ContentFilter::find_operation(const std::string& symbol) {
  for (const auto& operation : operations())
    if (symbol == operation.symbol) return &operation;
  return nullptr;
}

std::string ContentFilter::build_columns(const std::vector<std::string>& chosen) {
  std::string text;
  for (const auto& name : chosen) {
    if (!text.empty()) text += ", ";
    text += DatabaseHelper::quote_identifier(name);
  }
  return text.empty() ? "*" : text;
}

// A row without a column still gives both separators, so the operator and the value keep their
// positions: "<;>=<;>5".
std::string ContentFilter::expression(const WhereRow& row) {
  // The parser reads a bare "a.b" as column b of table a: a picked name goes in quoted, as one name.
  const std::string column = row.column.empty() ? std::string() : DatabaseHelper::quote_identifier(row.column);
  return column + "<;>" + row.operation + "<;>" + row.value;
}

namespace {

struct Item {
  enum class Kind { OPERAND, OPEN, CLOSE } kind;
  std::string text;
  std::string conjunction;
};

// Drops ")" without an opening partner and "( )" pairs with nothing inside, and closes what is
// left open, so that the condition always parses.
std::vector<Item> balance(const std::vector<Item>& items) {
  std::vector<Item> out;
  int depth = 0;
  for (const auto& item : items) {
    if (item.kind == Item::Kind::CLOSE) {
      if (depth == 0) continue;
      // For "( ( ) )" the inner pair goes first; the outer "(" is then last again, so its ")"
      // removes it too.
      if (!out.empty() && out.back().kind == Item::Kind::OPEN) {
        out.pop_back();
        --depth;
        continue;
      }
      --depth;
    } else if (item.kind == Item::Kind::OPEN) {
      ++depth;
    }
    out.push_back(item);
  }
  // An unclosed "(" at the very end is dropped, so "a (" leaves "a"; one with content, as in "(
  // a", gets its ")" from the loop below.
  while (depth > 0 && !out.empty() && out.back().kind == Item::Kind::OPEN) {
    out.pop_back();
    --depth;
  }
  for (; depth > 0; --depth) out.push_back({Item::Kind::CLOSE, ")", {}});
  return out;
}

}  // namespace

namespace {

// "=" or "<>" with numbers separated by commas is a list of them.
ContentFilter::WhereRow as_list(ContentFilter::WhereRow row) {
  const bool equal = row.operation == "=" || row.operation.empty();
  if ((!equal && row.operation != "<>" && row.operation != "!=") || row.value.find(',') == std::string::npos)
    return row;
  std::size_t start = 0;
  // The bound includes the size itself, so a trailing comma yields one last empty part to test:
  // "6," is checked as "6" and "".
  while (start <= row.value.size()) {
    std::size_t end = row.value.find(',', start);
    if (end == std::string::npos) end = row.value.size();
    std::string part = row.value.substr(start, end - start);
    while (!part.empty() && g_ascii_isspace(part.front())) part.erase(part.begin());
    while (!part.empty() && g_ascii_isspace(part.back())) part.pop_back();
    // A single part that is no number returns the row with its operator unchanged.
    if (!DatabaseHelper::is_number(part)) return row;
    start = end + 1;
  }
  row.operation = equal ? "IN" : "!IN";
  return row;
}

}  // namespace

std::string ContentFilter::build_wheres(const std::vector<WhereRow>& rows, const Parse& parse,
                                        const ParseNumber& number) {
  std::vector<Item> items;
  for (const auto& row : rows) {
    if (!row.active) continue;
    if (row.kind == WhereRow::Kind::BRACKET) {
      if (row.bracket == "(") items.push_back({Item::Kind::OPEN, "(", {}});
      else if (row.bracket == ")") items.push_back({Item::Kind::CLOSE, ")", row.conjunction});
      continue;
    }
    std::string condition = row.number && number ? number(as_list(row))
                            : parse              ? parse(expression(row))
                                                 : std::string();
    if (condition.empty()) continue;
    items.push_back({Item::Kind::OPERAND, std::move(condition), row.conjunction});
  }
  // Balancing comes after empty conditions were left out, so brackets around nothing but such rows
  // vanish as well.
  items = balance(items);

  std::string text;
  const Item* previous = nullptr;
  for (const auto& item : items) {
    const bool starts = item.kind != Item::Kind::CLOSE;
    // A word goes between two items only where one ends and another starts. Rows a (OR), "(", b,
    // c, ")" give "a OR (b AND c)".
    const bool ended = previous && previous->kind != Item::Kind::OPEN;
    if (ended && starts) {
      // Only the two words a user can pick join conditions; anything else reads as AND.
      text += previous->conjunction == "OR" ? " OR " : " AND ";
    }
    text += item.text;
    previous = &item;
  }
  return text;
}

std::string ContentFilter::build_orders(const std::vector<OrderRow>& rows) {
  std::string text;
  for (const auto& row : rows) {
    if (!row.active || row.column.empty()) continue;
    if (!text.empty()) text += ", ";
    text += DatabaseHelper::quote_identifier(row.column);
    if (row.method == "ASC" || row.method == "DESC") text += " " + row.method;
  }
  return text;
}

std::string ContentFilter::default_column(const std::vector<std::string>& columns, std::size_t n) {
  if (columns.empty()) return {};
  // With three columns, n = 1 gives the second and n = 5 the first.
  return n < columns.size() ? columns[n] : columns.front();
}

}  // namespace orvandel::interface::objects
