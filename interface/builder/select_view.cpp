/*
 * Turns the rows of the page into the text of the SELECT clause. Within a row the widgets are read
 * in order by their role: a name starts a new item, and an alias is attached to the latest item.
 * The finished list goes to ClauseText with the DISTINCT flag.
 */
#include "interface/builder/select_view.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/menubutton.h>

#include "interface/builder/clause_text.hpp"

namespace orvandel::interface::builder {

SelectView::SelectView() : ItemListView("menu_select") { create_empty_row(-1, 0); }

void SelectView::build_expression_widgets(Gtk::Box& line, const Pick& pick) { append_name_and_alias(line, pick); }

bool SelectView::shows_typed_sql(const std::string& role) const { return role == RowData::ROLE_NAME; }

std::string SelectView::expression() {
  std::vector<ClauseText::SelectItem> items;
  for (auto* row : rows()) {
    auto* line = RowData::line_box(*row);
    if (!line) continue;
    for (auto* widget : RowData::children(*line)) {
      const std::string role = RowData::role(*widget);
      if (role == RowData::ROLE_NAME) {
        items.push_back({RowData::sql_or_label(*widget), ""});
      } else if (role == RowData::ROLE_ALIAS && !items.empty()) {
        // A placeholder or empty alias leaves the item's alias empty; an alias met before the
        // first name is ignored.
        const std::string alias = RowData::label(widget);
        if (!RowData::is_placeholder(alias) && !alias.empty()) items.back().alias = quote_name(alias);
      }
    }
  }
  return ClauseText::select(get_distinct(), items);
}

}  // namespace orvandel::interface::builder
