#include "interface/actions/core/workspace_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions::core {

WorkspaceActions::WorkspaceActions() {
  m_name = "workspace";
  m_title = _("Workspace");
  m_description = _("Workspace actions");
}

}  // namespace orvandel::interface::actions::core
