#include "interface/actions/sql_view_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

SqlViewActions::SqlViewActions() {
  m_name = "sqlview";
  m_title = _("Query view");
  m_description = _("Query view actions");
}

}  // namespace orvandel::interface::actions
