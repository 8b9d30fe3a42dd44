#include "interface/actions/routine_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

RoutineActions::RoutineActions() {
  m_name = "routine";
  m_title = _("Function view");
  m_description = _("Function view actions");
}

}  // namespace orvandel::interface::actions
