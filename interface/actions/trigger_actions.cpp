#include "interface/actions/trigger_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/trigger_view.hpp"

namespace orvandel::interface::actions {

TriggerActions::TriggerActions() {
  m_name = "trigger";
  m_title = _("Trigger view");
  m_description = _("Trigger view actions");
  add("save", [this] {
    // Another kind of page has no such command.
    if (auto* view = m_finder.find_as<objects::TriggerView>(get_app())) view->save_async([](const auto&) {});
  });
}

}  // namespace orvandel::interface::actions
