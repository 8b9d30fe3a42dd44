/*
 * Pairs a column button with a sort method button in each row and turns the pairs into the ORDER
 * BY text. The widgets are read by position, so the order in which build_expression_widgets()
 * appends them is the order expression() expects.
 */
#include "interface/builder/order_view.hpp"

#include <gtkmm/menubutton.h>

#include "interface/builder/clause_text.hpp"

namespace orvandel::interface::builder {

OrderView::OrderView() : ItemListView("menu_order") {
  m_operation_menu =
      build_menu_model("builder.apply-method", methods_label(), {METHODS_SYMBOL.begin(), METHODS_SYMBOL.end()});
  create_empty_row(-1, 0);
}

void OrderView::build_expression_widgets(Gtk::Box& line, const Pick& pick) {
  auto* column = popup_button(pick.label, &ExpressionView::name_popup_create_handler);
  RowData::assign(*column, pick);
  RowData::set(*column, RowData::IDENTITY, RowData::ROLE_COLUMN);
  line.append(*column);
  // Label and symbol both come from index 0, so the button shows and stores the same method,
  // "NONE", until another is applied.
  auto* method = menu_target_button(methods_label().front(), m_operation_menu);
  RowData::set(*method, RowData::OPERATION, METHODS_SYMBOL.front());
  RowData::set(*method, RowData::IDENTITY, RowData::ROLE_METHOD);
  line.append(*method);
}

bool OrderView::shows_typed_sql(const std::string& role) const { return role == RowData::ROLE_COLUMN; }

std::string OrderView::expression() {
  std::vector<ClauseText::OrderItem> items;
  for (auto* row : rows()) {
    auto* line = RowData::line_box(*row);
    if (!line) continue;
    const auto widgets = RowData::children(*line);
    if (widgets.empty() || !dynamic_cast<Gtk::MenuButton*>(widgets[0])) continue;
    // "NONE" stands when the line has no method button; otherwise the symbol stored on that button
    // replaces it.
    ClauseText::OrderItem item{RowData::sql_or_label(*widgets[0]), "NONE"};
    if (widgets.size() > 1 && dynamic_cast<Gtk::MenuButton*>(widgets[1]))
      item.method = RowData::get(*widgets[1], RowData::OPERATION);
    items.push_back(std::move(item));
  }
  return ClauseText::order(items);
}

}  // namespace orvandel::interface::builder
