/*
 * Reads the condition rows and turns them into the text of a WHERE or HAVING clause. A row is
 * either a bracket with an optional connector, or a name, an operator, a value and a connector,
 * told apart by position and widget type. The connection's statement object quotes names and
 * formats conditions, so a connection is needed before the text can be read. The constructor's
 * arguments are what separates the two clauses.
 */
#include "interface/builder/where_view.hpp"

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>

#include "interface/builder/clause_text.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::builder {

WhereView::WhereView() : WhereView("menu_where", false, false) {}

WhereView::WhereView(const char* menu, bool keep_last_line_feed, bool aggregate)
    : ExpressionView(NoRows{}), m_menu(menu), m_keep_last_line_feed(keep_last_line_feed), m_aggregate(aggregate) {
  // The first row is made here and not in the base constructor, where virtual calls would not yet
  // reach this class's overrides.
  m_operation_menu = build_menu_operations("builder.apply-inner");
  create_empty_row(-1, 0);
}

HavingView::HavingView() : WhereView("menu_having", true, true) {}

void WhereView::show_context_menu(double x, double y) { popup_context_menu(m_menu, x, y); }

std::string WhereView::expression() {
  auto statement = m_connection ? m_connection->statement() : nullptr;
  g_return_val_if_fail(statement != nullptr, "");
  std::vector<ClauseText::ConditionItem> items;
  for (auto* row : rows()) {
    auto* line = RowData::line_box(*row);
    if (!line) continue;
    const auto widgets = RowData::children(*line);
    // Rows without a condition (an action box alone, or nothing) add nothing.
    if (widgets.empty() || dynamic_cast<Gtk::Box*>(widgets[0])) continue;
    // A position past the end of the row gives null, so short rows need no checks of their own
    // below.
    auto at = [&](std::size_t index) { return index < widgets.size() ? widgets[index] : nullptr; };
    ClauseText::ConditionItem item;
    if (RowData::role(*widgets[0]) == RowData::ROLE_BRACKET) {
      const bool open = RowData::label(widgets[0]) == "(";
      item.kind = open ? ClauseText::ConditionItem::Kind::OPEN : ClauseText::ConditionItem::Kind::CLOSE;
      // Only a closing bracket can carry a connector, because what follows an opening one is still
      // inside the group.
      if (!open && RowData::is_plain_button(at(1))) item.connector = RowData::label(at(1));
      items.push_back(std::move(item));
      continue;
    }
    auto* name = widgets[0];
    auto* operation = dynamic_cast<Gtk::MenuButton*>(at(1));
    // Each part is looked for only if the one before it was found: without an operator there is no
    // value, and without a value no connector.
    auto* value = operation ? dynamic_cast<Gtk::MenuButton*>(at(2)) : nullptr;
    auto* connector = value && RowData::is_plain_button(at(3)) ? at(3) : nullptr;
    // A picked name is SQL already; a typed one is a column name, quoted, or the user's expression.
    const std::string typed = RowData::label(name);
    const bool expression = !RowData::has(*name, RowData::SQL) && !ClauseText::is_name(typed);
    const std::string column = RowData::has(*name, RowData::SQL) ? RowData::get(*name, RowData::SQL)
                               : expression                      ? typed
                                                                 : statement->quote_column(typed);
    const std::string symbol = operation ? RowData::get(*operation, RowData::OPERATION) : std::string();
    const std::string text = value ? RowData::label(value) : std::string();
    // Only a text the user typed is taken as SQL; a value picked from a list stays a literal.
    const bool picked = value && RowData::has(*value, RowData::PICKED);
    // With `price > 10` typed as the name, "=" as the operator and the value still a placeholder,
    // the item's text is `price > 10` as typed. Once a value is chosen, the same text becomes the
    // left side handed to parse_condition.
    if (expression && symbol == "=" && (!value || RowData::is_placeholder(text))) item.text = typed;
    else
      item.text = symbol == "CUSTOMIZE" && picked
                      ? "'" + m_connection->escape_string(text) + "'"
                      : statement->parse_condition(column, symbol, text, RowData::has(*name, RowData::NUMBER));
    if (connector) item.connector = RowData::label(connector);
    items.push_back(std::move(item));
  }
  return ClauseText::conditions(items, m_keep_last_line_feed);
}

}  // namespace orvandel::interface::builder
