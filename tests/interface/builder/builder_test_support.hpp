#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/textview.h>

#include "interface/builder/expression_view.hpp"
#include "interface/builder/row_data.hpp"

namespace orvandel::tests {

using interface::builder::ExpressionView;
using interface::builder::RowData;

// The rows of a clause view as text, one line per row: two blanks per bracket level, then each
// widget: a button's label, "{+ ()}" for an action box, "[text]" for an entry.
inline std::vector<std::string> dump(const ExpressionView& view) {
  std::vector<std::string> lines;
  for (auto* row : view.rows()) {
    std::string line(static_cast<std::size_t>(row->get_margin_start() / ExpressionView::INDENT) * 2, ' ');
    auto* box = RowData::line_box(*row);
    std::string items;
    for (auto* widget : box ? RowData::children(*box) : std::vector<Gtk::Widget*>{}) {
      std::string item;
      if (dynamic_cast<Gtk::Box*>(widget)) {
        for (auto* child : RowData::children(*widget)) item += (item.empty() ? "" : " ") + RowData::label(child);
        item = "{" + item + "}";
      } else if (dynamic_cast<Gtk::Entry*>(widget)) {
        item = "[" + RowData::label(widget) + "]";
      } else {
        item = RowData::label(widget);
      }
      items += (items.empty() ? "" : " ") + item;
    }
    lines.push_back(line + items);
  }
  return lines;
}

// The first widget of `role` in the rows, from row `from` on.
inline Gtk::Widget* find_role(const ExpressionView& view, const std::string& role, std::size_t from = 0) {
  const auto rows = view.rows();
  for (std::size_t i = from; i < rows.size(); ++i)
    if (auto* box = RowData::line_box(*rows[i]))
      for (auto* widget : RowData::children(*box))
        if (RowData::role(*widget) == role) return widget;
  return nullptr;
}

// The "+" button of the view's action box.
inline Gtk::MenuButton* add_button(const ExpressionView& view) {
  for (auto* row : view.rows())
    if (auto* box = RowData::line_box(*row))
      for (auto* widget : RowData::children(*box))
        if (auto* actions = dynamic_cast<Gtk::Box*>(widget))
          return dynamic_cast<Gtk::MenuButton*>(actions->get_first_child());
  return nullptr;
}

// What the picker hands over when the user types `text` on its customize page for `widget` (null:
// the "+" of the current row), as its completion does.
inline void type_for(ExpressionView& view, Gtk::Widget* widget, const std::string& text) {
  auto& picker = view.get_candidates();
  picker.reset("", "");
  picker.start(widget, "customize", false);
  picker.get_customize().get_buffer()->set_text(text);
  view.value_completed_handler(widget);
}

}  // namespace orvandel::tests
