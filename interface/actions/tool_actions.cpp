#include "interface/actions/tool_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/app/o_application.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/workspace.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

ToolActions::ToolActions() {
  m_name = "tools";
  m_title = _("Tools view");
  m_description = _("Tools view actions");
  add("diagram", [this] { action_diagram(); });
}

void ToolActions::action_diagram() {
  auto* app = get_app();
  auto* window = app ? app->get_workbench() : nullptr;
  auto* workspace = window ? window->get_workspace() : nullptr;
  if (!workspace) return;
  const auto* type = workspace::PageRegistry::get_default().find("ModelView");
  if (!type) {
    vossa::foundation::LoggingService::warning(nullptr, "Page type is not registered: %s", "ModelView");
    return;
  }
  workspace->build_page(*type, _("Model"), "orvandel-file-model", "", "", "", "", false, false);
}

}  // namespace orvandel::interface::actions
