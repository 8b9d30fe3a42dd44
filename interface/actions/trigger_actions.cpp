#include "interface/actions/trigger_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

TriggerActions::TriggerActions() {
  m_name = "trigger";
  m_title = _("Trigger view");
  m_description = _("Trigger view actions");
}

}  // namespace orvandel::interface::actions
