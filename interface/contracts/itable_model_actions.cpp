/*
 * Moves and deletes the selected rows in the data table under a multi-selection. Each action first
 * resolves the selection and its table, and returns with a logged GLib critical when either is
 * missing.
 */
#include "interface/contracts/itable_model_actions.hpp"

#include <gtkmm/multiselection.h>

#include "interface/contracts/row_selection.hpp"
#include "marnel/data/table_model.hpp"

namespace orvandel::interface::contracts {

namespace {

Glib::RefPtr<model::data::TableModel> table_of(const Glib::RefPtr<Gtk::MultiSelection>& model) {
  return std::dynamic_pointer_cast<model::data::TableModel>(model->get_model());
}

// `to` counts positions after the removal: moving row 2 of A, B, C to 1 first leaves A, B, then
// gives A, C, B.
void move_row(model::data::TableModel& table, guint from, guint to) {
  auto row = table.get_row(from);
  table.remove(from);
  table.insert(row, static_cast<int>(to));
}

}  // namespace

void ITableModelActions::rows_move_up() {
  auto model = get_model();
  g_return_if_fail(model);
  auto table = table_of(model);
  g_return_if_fail(table);
  detail::move_up(model, [&table](guint from, guint to) { move_row(*table, from, to); });
}

void ITableModelActions::rows_move_down() {
  auto model = get_model();
  g_return_if_fail(model);
  auto table = table_of(model);
  g_return_if_fail(table);
  detail::move_down(model, [&table](guint from, guint to) { move_row(*table, from, to); });
}

void ITableModelActions::rows_delete() {
  auto model = get_model();
  g_return_if_fail(model);
  auto table = table_of(model);
  g_return_if_fail(table);
  auto positions = detail::selected_positions(model);
  // Goes from the back: with positions 1 and 3 collected, removing 3 first leaves row 1 where it
  // was.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) table->remove(*it);
}

}  // namespace orvandel::interface::contracts
