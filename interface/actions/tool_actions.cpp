#include "interface/actions/tool_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

ToolActions::ToolActions() {
  m_name = "tools";
  m_title = _("Tools view");
  m_description = _("Tools view actions");
  add("diagram", [this] { action_diagram(); });
}

void ToolActions::action_diagram() {
  auto* workspace = current_workspace();
  if (!workspace) return;
  const auto* type = workspace->get_page_type("ModelView");
  if (!type) {
    vossa::foundation::LoggingService::warning(nullptr, "Page type is not registered: %s", "ModelView");
    return;
  }
  workspace->build_page(*type, _("Model"), "orvandel-file-model", "", "", "", "", false, false);
}

}  // namespace orvandel::interface::actions
