#include "interface/actions/data_grid_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/actions/cell_value_actions.hpp"
#include "interface/actions/core/worksheet_target.hpp"

namespace orvandel::interface::actions {

DataGridActions::DataGridActions() {
  m_name = "datagrid";
  m_title = _("Datagrid widget");
  m_description = _("Datagrid widget actions");
  add("copy_as_table", [this] { action_copy_as_table(); });
  for (auto& [name, handler] : CellValueActions::entries()) add(name, [this, handler] { handler(get_app()); });
  for (auto& [name, handler] : CellValueActions::cipher_entries())
    add_with_parameter(name, "s", [this, handler](const Glib::VariantBase& parameter) {
      handler(get_app(), Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
    });
}

void DataGridActions::action_copy_as_table() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

}  // namespace orvandel::interface::actions
