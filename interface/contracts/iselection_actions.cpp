/*
 * Forwards the selection actions to the view's multi-selection, asking get_model() anew on each
 * call; while that returns null, the actions do nothing.
 */
#include "interface/contracts/iselection_actions.hpp"

#include <gtkmm/multiselection.h>

#include "interface/contracts/row_selection.hpp"

namespace orvandel::interface::contracts {

void ISelectionActions::rows_select_all() {
  if (auto model = get_model()) model->select_all();
}

void ISelectionActions::rows_select_inverse() {
  if (auto model = get_model()) detail::select_inverse(model);
}

void ISelectionActions::update_model_view() {
  if (auto model = get_model()) detail::refresh(model);
}

}  // namespace orvandel::interface::contracts
