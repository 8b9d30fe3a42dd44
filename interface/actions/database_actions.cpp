#include "interface/actions/database_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

DatabaseActions::DatabaseActions() {
  m_name = "database";
  m_title = _("Database view");
  m_description = _("Database view actions");
}

}  // namespace orvandel::interface::actions
