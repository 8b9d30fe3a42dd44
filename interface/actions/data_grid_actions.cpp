#include "interface/actions/data_grid_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/actions/core/worksheet_target.hpp"

namespace orvandel::interface::actions {

DataGridActions::DataGridActions() {
  m_name = "datagrid";
  m_title = _("Datagrid widget");
  m_description = _("Datagrid widget actions");
  add("copy_as_table", [this] { action_copy_as_table(); });
  add("value_guid_raw", [this] { action_value_guid_raw(); });
  add("value_year", [this] { action_value_year(); });
}

void DataGridActions::action_copy_as_table() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

void DataGridActions::action_value_guid_raw() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

void DataGridActions::action_value_year() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

}  // namespace orvandel::interface::actions
