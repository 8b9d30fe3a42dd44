/*
 * Moves and removes the selected rows by editing the list store under the selection model. Each
 * action fetches the model and the store again, so nothing is kept between calls.
 */
#include "interface/contracts/ilist_model_actions.hpp"

#include <gio/gio.h>
#include <gtkmm/multiselection.h>

#include "interface/contracts/row_selection.hpp"

namespace orvandel::interface::contracts {

GListStore* IListModelActions::get_list_store() const {
  auto model = get_model();
  // The store must lie directly under the selection: with a sort or filter model in between the
  // result is null.
  GListModel* items = model && model->get_model() ? model->get_model()->gobj() : nullptr;
  return items && G_IS_LIST_STORE(items) ? G_LIST_STORE(items) : nullptr;
}

void IListModelActions::rows_move_up() {
  auto model = get_model();
  g_return_if_fail(model);
  auto* store = get_list_store();
  g_return_if_fail(store != nullptr);
  detail::move_up(model, [store](guint from, guint to) { detail::move_store_item(store, from, to); });
}

void IListModelActions::rows_move_down() {
  auto model = get_model();
  g_return_if_fail(model);
  auto* store = get_list_store();
  g_return_if_fail(store != nullptr);
  detail::move_down(model, [store](guint from, guint to) { detail::move_store_item(store, from, to); });
}

void IListModelActions::rows_delete() {
  auto model = get_model();
  g_return_if_fail(model);
  auto positions = detail::selected_positions(model);
  if (positions.empty()) return;
  auto* store = get_list_store();
  g_return_if_fail(store != nullptr);
  // Back to front, because a removal shifts the rows behind it; this relies on ascending
  // positions.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) g_list_store_remove(store, *it);
  const guint first = positions.front();
  const guint n = g_list_model_get_n_items(G_LIST_MODEL(store));
  // With four rows left, first = 1 selects row 1 and first = 4 selects row 3.
  if (first < n) model->select_item(first, true);
  else if (first > 0) model->select_item(first - 1, true);
  else model->unselect_all();
}

}  // namespace orvandel::interface::contracts
