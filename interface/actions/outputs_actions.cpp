/*
 * Gives the group its name, title and description; it adds no actions of its own.
 */
#include "interface/actions/outputs_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

OutputsActions::OutputsActions() {
  m_name = "win";
  m_title = _("Base");
  m_description = _("Description");
}

}  // namespace orvandel::interface::actions
