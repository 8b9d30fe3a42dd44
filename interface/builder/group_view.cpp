/*
 * Builds the GROUP BY text from one menu button per row. A pick stored on the button by
 * RowData::assign comes back in expression() as its quoted SQL, or as the typed text.
 */
#include "interface/builder/group_view.hpp"

#include <gtkmm/menubutton.h>

#include "interface/builder/clause_text.hpp"

namespace orvandel::interface::builder {

GroupView::GroupView() : ItemListView("menu_group") { create_empty_row(-1, 0); }

void GroupView::build_expression_widgets(Gtk::Box& line, const Pick& pick) {
  auto* name = popup_button(pick.label, &ExpressionView::name_popup_create_handler);
  RowData::assign(*name, pick);
  line.append(*name);
}

// Its buttons have no role of their own.
bool GroupView::shows_typed_sql(const std::string& role) const { return role.empty(); }

// Widgets in a line that are not menu buttons are skipped, so other controls never reach the
// clause.
std::string GroupView::expression() {
  std::vector<std::string> names;
  for (auto* row : rows())
    if (auto* line = RowData::line_box(*row))
      for (auto* widget : RowData::children(*line))
        if (dynamic_cast<Gtk::MenuButton*>(widget)) names.push_back(RowData::sql_or_label(*widget));
  return ClauseText::group(names);
}

}  // namespace orvandel::interface::builder
