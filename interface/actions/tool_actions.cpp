#include "interface/actions/tool_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

ToolActions::ToolActions() {
  m_name = "tools";
  m_title = _("Tools view");
  m_description = _("Tools view actions");
}

}  // namespace orvandel::interface::actions
