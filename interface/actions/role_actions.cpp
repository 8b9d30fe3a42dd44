#include "interface/actions/role_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

RoleActions::RoleActions() {
  m_name = "role";
  m_title = _("Role view");
  m_description = _("Role view actions");
}

}  // namespace orvandel::interface::actions
