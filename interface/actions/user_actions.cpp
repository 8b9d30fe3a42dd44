#include "interface/actions/user_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

UserActions::UserActions() {
  m_name = "user";
  m_title = _("User view");
  m_description = _("User view actions");
}

}  // namespace orvandel::interface::actions
