// The row operations of ExpressionView that restructure its rows: bracket groups, moves, removals
// and the repair after them.
#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>

#include "interface/builder/expression_view.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::builder {

namespace {

Gtk::Widget* first_widget(Gtk::ListBoxRow& row) {
  auto* line = RowData::line_box(row);
  return line ? line->get_first_child() : nullptr;
}

// Only the first child is examined, so a bracket must stay at the front of its line; connectors
// and action boxes are appended behind it.
bool is_bracket_row(Gtk::ListBoxRow& row) {
  auto* first = first_widget(row);
  return first && RowData::role(*first) == RowData::ROLE_BRACKET;
}

}  // namespace

// The current row must be in the list. For a selected row the range spans from the first to the
// last selected row, including unselected ones between: a selection of rows 2 and 5 gives 2 to 5.
void ExpressionView::block(int& min, int& max) const {
  auto* current = get_current_row();
  min = max = current->get_index();
  if (!current->is_selected()) return;
  for (auto* row : m_listbox->get_selected_rows()) {
    min = std::min(min, row->get_index());
    max = std::max(max, row->get_index());
  }
}

// With index 3 and margin 30, "(" lands at 4, the empty row at 5 with margin 60 and ")" at 6. Any
// `action_box` passed in must already be out of its old line.
void ExpressionView::create_bracket_rows(int index, int margin, Gtk::Widget* action_box) {
  m_listbox->insert(*bracket_row("(", margin), index + 1);
  create_empty_row(index + 2, margin + INDENT);
  auto* close = bracket_row(")", margin);
  if (action_box) RowData::line_box(*close)->append(*action_box);
  m_listbox->insert(*close, index + 3);
}

void ExpressionView::insert_bracket() {
  if (!current_in_list()) return;
  auto* row = get_current_row();
  auto* line = RowData::line_box(*row);
  const int margin = row->get_margin_start();
  int index = row->get_index();
  WidgetRef keep;
  Gtk::Widget* action = nullptr;
  for (auto* child : RowData::children(*line))
    if (dynamic_cast<Gtk::Box*>(child)) {
      action = child;
      break;
    }
  if (action) {
    // The reference must be taken before the removal, which drops the one held by the line; the
    // box is put into the ")" row later.
    keep.reset(action);
    line->remove(*action);
    // A line that held nothing but the action box has no condition to connect, so it gets no
    // connector.
    if (!RowData::children(*line).empty() && build_join_widgets(*line)) ++index;
  }
  create_bracket_rows(index, margin, action);
  // The group fills `index + 1` to `index + 3`, so this is the row after ")". With the same margin
  // it is a sibling, and the closing bracket needs a connector to it.
  auto* after = m_listbox->get_row_at_index(index + 4);
  if (after && after->get_margin_start() == margin)
    if (auto* close = m_listbox->get_row_at_index(index + 3)) build_join_widgets(*RowData::line_box(*close));
  make_dirty();
}

void ExpressionView::action_insert_bracket_clicked(Gtk::Widget& button) {
  set_current_row(row_of(button));
  insert_bracket();
}

// Wraps the block in a bracket pair one level deeper. For rows 1 and 2 of a longer list, ")" goes
// in at 3 and "(" then at 1, which leaves the content at 2 and 3 and ")" at 4.
void ExpressionView::group_rows() {
  if (!current_in_list()) return;
  const int margin = get_current_row()->get_margin_start();
  const int last = static_cast<int>(rows().size()) - 1;
  int min = 0, max = 0;
  block(min, max);
  auto* close = bracket_row(")", margin);
  if (max == last) {
    if (auto* box = build_action_box()) RowData::line_box(*close)->append(*box);
    m_listbox->append(*close);
  } else {
    auto* line = RowData::line_box(*m_listbox->get_row_at_index(max));
    // Nothing follows this row inside the new group, so its trailing connector goes; the one
    // towards the next row is put on ")" instead.
    if (auto* tail = line->get_last_child(); tail && RowData::is_plain_button(tail)) line->remove(*tail);
    if (auto* box = build_action_box()) line->append(*box);
    RowData::line_box(*close)->append(*make_connector());
    m_listbox->insert(*close, max + 1);
  }
  // Nested groups inside the block come out at the one new depth.
  for (int i = max; i >= min; --i) m_listbox->get_row_at_index(i)->set_margin_start(margin + INDENT);
  // The opening bracket goes in last because it shifts the rows from `min` on, and the loop above
  // relies on their old indexes.
  m_listbox->insert(*bracket_row("(", margin), min);
  make_dirty();
}

void ExpressionView::ungroup_rows() {
  if (!current_in_list()) return;
  auto* current = get_current_row();
  const int margin = current->get_margin_start();
  const int last = static_cast<int>(rows().size()) - 1;
  int min = 0, max = 0;
  block(min, max);
  auto value = [&](int index) {
    auto* row = m_listbox->get_row_at_index(index);
    return row ? RowData::get(*row, RowData::VALUE) : std::string();
  };
  if (current->is_selected()) {
    // A selection of a group's content reaches out to its brackets.
    if (value(min).empty() && min > 0) --min;
    if (value(max).empty() && max < last) ++max;
  }
  if (min == max) {
    const std::string bracket = value(min);
    // The margin must match as well as the text: from "(" at margin 0, the ")" of a nested group
    // at margin 30 is passed over.
    auto matches = [&](int index, const char* text) {
      return m_listbox->get_row_at_index(index)->get_margin_start() == margin && value(index) == text;
    };
    if (bracket == "(") {
      while (max < last && !matches(max, ")")) ++max;
    } else if (bracket == ")") {
      while (min > 0 && !matches(min, "(")) --min;
    } else {
      vossa::foundation::LoggingService::warning(nullptr, "Row at cursor is not group chars: '(', ')'");
    }
  }
  if (value(min) != "(" || value(max) != ")") return;
  for (int i = min + 1; i < max; ++i) {
    auto* row = m_listbox->get_row_at_index(i);
    row->set_margin_start(std::max(0, row->get_margin_start() - INDENT));
  }
  if (max - 1 > min) {
    auto* line = RowData::line_box(*m_listbox->get_row_at_index(max - 1));
    for (auto* child : RowData::children(*line))
      if (dynamic_cast<Gtk::Box*>(child)) {
        line->remove(*child);
        break;
      }
    line->append(*make_connector());
  }
  // The higher index is removed first, so `min` still points at the opening bracket.
  m_listbox->remove(*m_listbox->get_row_at_index(max));
  m_listbox->remove(*m_listbox->get_row_at_index(min));
  make_dirty();
}

// The list drops its reference on removal, so `keep` holds the row until it is back in. The
// position counts without the row.
void ExpressionView::move_row(Gtk::ListBoxRow& row, int position) {
  WidgetRef keep(&row);
  m_listbox->remove(row);
  m_listbox->insert(row, position);
}

// A block moves by one neighbour jumping over it, so its own rows stay in the list. For block 2 to
// 4, row 1 is taken out, the block becomes 1 to 3, and the row returns at 4.
void ExpressionView::move_rows_up() {
  if (!current_in_list()) return;
  auto* current = get_current_row();
  if (current->is_selected()) {
    int min = 0, max = 0;
    block(min, max);
    // The row above the block goes below it.
    if (min > 0) move_row(*m_listbox->get_row_at_index(min - 1), max);
  } else if (const int index = current->get_index(); index > 0) {
    move_row(*current, index - 1);
  }
  after_restructure();
}

void ExpressionView::move_rows_down() {
  if (!current_in_list()) return;
  auto* current = get_current_row();
  if (current->is_selected()) {
    int min = 0, max = 0;
    block(min, max);
    // For block 2 to 4, row 5 goes in at 2 and the block becomes 3 to 5.
    if (auto* below = m_listbox->get_row_at_index(max + 1)) move_row(*below, min);
  } else {
    // Past the end the list appends: the last row stays last.
    move_row(*current, current->get_index() + 1);
  }
  after_restructure();
}

void ExpressionView::remove_rows() {
  if (!current_in_list()) return;
  auto* current = get_current_row();
  if (current->is_selected()) {
    // The selection is fetched as a list of its own before the loop, so removing rows does not
    // disturb it.
    for (auto* row : m_listbox->get_selected_rows()) m_listbox->remove(*row);
  } else {
    m_listbox->remove(*current);
  }
  after_restructure();
}

// The repair comes after the hook, so that it also covers brackets the hook may bring together,
// and the change is announced once the rows are complete.
void ExpressionView::after_restructure() {
  delete_useless_rows();
  update_action_rows();
  make_dirty();
}

void ExpressionView::remove_rows_all() {
  for (auto* row : rows()) m_listbox->remove(*row);
  create_empty_row(-1, 0);
  make_dirty();
}

void ExpressionView::update_action_rows() {
  auto all = rows();
  if (all.empty()) {
    create_empty_row(-1, 0);
    return;
  }
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (!is_bracket_row(*all[i]) || !is_bracket_row(*all[i + 1])) continue;
    // For "(" at row 2 and ")" at row 3, both at margin 0, an empty row goes in at 3 with margin
    // 30.
    create_empty_row(static_cast<int>(i) + 1, all[i]->get_margin_start() + INDENT);
    // The insertion shifted the rows, so the list is read again. The extra step passes the new
    // row, and the loop goes on with the second bracket, now at 4.
    all = rows();
    ++i;
  }
  // A removal may have taken the only "+" with it: the last row gets one back.
  const bool has_action_box = std::any_of(all.begin(), all.end(), [](Gtk::ListBoxRow* row) {
    auto* line = RowData::line_box(*row);
    if (!line) return false;
    for (auto* child : RowData::children(*line))
      if (dynamic_cast<Gtk::Box*>(child)) return true;
    return false;
  });
  // A view whose `build_action_box` gives null is left without one.
  if (!has_action_box)
    if (auto* box = build_action_box())
      if (auto* line = RowData::line_box(*all.back())) line->append(*box);
}

}  // namespace orvandel::interface::builder
