#include "interface/actions/table_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

TableActions::TableActions() {
  m_name = "table";
  m_title = _("Table designer");
  m_description = _("Table designer actions");
}

}  // namespace orvandel::interface::actions
