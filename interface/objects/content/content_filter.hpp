#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvandel::interface::objects {

// The texts a data browser's filter bar puts into its page query, built from the rows the user
// set up. Kept apart from the widgets so that the SQL it makes can be checked without a display.
//
// Only the dialect's expression parser turns a condition row into SQL: it quotes the column and
// makes the value a literal, and lets the text of a "CUSTOMIZE" row through as the user typed it.
class ContentFilter {
public:
  // One row of the WHERE list.
  struct WhereRow {
    enum class Kind { CONDITION, BRACKET };
    Kind kind = Kind::CONDITION;
    bool active = true;
    // A condition row: its column, operator symbol and value.
    std::string column;
    std::string operation = "=";
    std::string value;
    // A bracket row: "(" or ")".
    std::string bracket;
    // "AND" or "OR" when the row carries a conjunction button; empty otherwise.
    std::string conjunction;
    // The column holds numbers.
    bool number = false;
  };

  // One row of the ORDER list; `method` is "NONE", "ASC" or "DESC" (empty counts as "NONE").
  struct OrderRow {
    bool active = true;
    std::string column;
    std::string method;
  };

  // Turns "column<;>operator<;>value" into a condition, empty when the row gives none.
  using Parse = std::function<std::string(const std::string&)>;
  // Turns a condition row of a column of numbers into a condition, a value that reads as a number
  // going in bare.
  using ParseNumber = std::function<std::string(const WhereRow&)>;

  // One operator of a condition row: its symbol, its label, and whether its value entry is used.
  struct Operation {
    const char* symbol;
    const char* label;
    bool takes_input;
  };

  ContentFilter() = delete;

  // The 23 operators in menu order ("=" first, "CUSTOMIZE" last); labels are untranslated.
  static const std::vector<Operation>& operations();
  // The operator of a symbol; null when there is none.
  static const Operation* find_operation(const std::string& symbol);

  // The chosen columns, backquoted and joined by ", "; "*" when none is chosen.
  static std::string build_columns(const std::vector<std::string>& chosen);
  // The condition of the active rows. Rows are joined by the conjunction of the row before them
  // ("AND" when it has none); a bracket row adds its parenthesis, unmatched or empty brackets are
  // dropped or closed, and the text never ends in a conjunction.
  // A row of a column of numbers goes to `number` when there is one: "=" or "<>" with a list of
  // numbers ("6,14") asks for any of them (IN, NOT IN), never for one text.
  static std::string build_wheres(const std::vector<WhereRow>& rows, const Parse& parse,
                                  const ParseNumber& number = {});
  // The order list of the active rows: each quoted column, with " ASC" or " DESC" when chosen.
  static std::string build_orders(const std::vector<OrderRow>& rows);
  // The default column of a new row: the n-th column while there is one, else the first; empty
  // for a table without columns.
  static std::string default_column(const std::vector<std::string>& columns, std::size_t n);
  // The row text the expression parser reads.
  static std::string expression(const WhereRow& row);
};

}  // namespace orvandel::interface::objects
