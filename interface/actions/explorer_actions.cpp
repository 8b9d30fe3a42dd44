#include "interface/actions/explorer_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

ExplorerActions::ExplorerActions() {
  m_name = "explorer";
  m_title = _("Object explorer");
  m_description = _("Object explorer actions");
}

}  // namespace orvandel::interface::actions
