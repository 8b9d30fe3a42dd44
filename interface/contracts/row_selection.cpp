/*
 * Reads, moves, inverts and restores the selection of a multi-selection model by row position. The
 * two moves take the ascending positions from selected_positions(), shift the items through the
 * caller's `move`, and then select the new positions, since an item taken out and put back does
 * not keep its selection.
 */
#include "interface/contracts/row_selection.hpp"

#include <gio/gio.h>
#include <gtkmm/bitset.h>
#include <gtkmm/multiselection.h>

namespace orvandel::interface::contracts::detail {

std::vector<guint> selected_positions(const Glib::RefPtr<Gtk::MultiSelection>& model) {
  std::vector<guint> positions;
  auto selection = model->get_selection();
  for (auto it = selection->begin(); it != selection->end(); ++it) positions.push_back(*it);
  return positions;
}

void select_only(const Glib::RefPtr<Gtk::MultiSelection>& model, const std::vector<guint>& positions) {
  model->unselect_all();
  for (auto position : positions) model->select_item(position, false);
}

void move_up(const Glib::RefPtr<Gtk::MultiSelection>& model, const std::function<void(guint, guint)>& move) {
  auto positions = selected_positions(model);
  // Nothing moves if the top row is selected. Otherwise rows go top down: with 2 and 3 selected, 2
  // goes to 1 and then 3 to 2.
  if (positions.empty() || positions.front() == 0) return;
  for (auto& position : positions) {
    move(position, position - 1);
    --position;
  }
  select_only(model, positions);
}

void move_down(const Glib::RefPtr<Gtk::MultiSelection>& model, const std::function<void(guint, guint)>& move) {
  auto positions = selected_positions(model);
  const guint n = model->get_n_items();
  if (positions.empty() || positions.back() + 1 >= n) return;
  // Bottom up, so with 1 and 2 selected, 2 goes to 3 before 1 goes to 2; the other way round the
  // first item would be carried along twice.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    move(*it, *it + 1);
    ++*it;
  }
  select_only(model, positions);
}

void move_store_item(GListStore* store, guint from, guint to) {
  // This call returns a reference of our own, which keeps the item alive between removal and
  // insertion. `to` counts positions after the removal.
  GObject* item = G_OBJECT(g_list_model_get_item(G_LIST_MODEL(store), from));
  g_list_store_remove(store, from);
  g_list_store_insert(store, to, item);
  g_object_unref(item);
}

void select_inverse(const Glib::RefPtr<Gtk::MultiSelection>& model) {
  const guint n = model->get_n_items();
  auto selection = model->get_selection();
  if (selection->is_empty()) {
    model->select_all();
    return;
  }
  auto inverse = Gtk::Bitset::create();
  inverse->add_range(0, n);
  inverse->subtract(selection);
  auto mask = Gtk::Bitset::create();
  // The mask names the rows whose state may change, here the whole list: of five rows with 1 and 3
  // selected, 0, 2 and 4 end up selected.
  mask->add_range(0, n);
  model->set_selection(inverse, mask);
}

void refresh(const Glib::RefPtr<Gtk::MultiSelection>& model) {
  auto positions = selected_positions(model);
  // Flips each row's state at least once, so listeners hear of a change although the same
  // positions are selected at the end.
  model->select_all();
  model->unselect_all();
  for (auto position : positions) model->select_item(position, false);
}

}  // namespace orvandel::interface::contracts::detail
