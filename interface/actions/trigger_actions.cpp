/*
 * Registers the trigger editor's save command and has the group follow the modified state of its
 * view, ignoring the result the save reports back.
 */
#include "interface/actions/trigger_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/editors/trigger_view.hpp"

namespace orvandel::interface::actions {

TriggerActions::TriggerActions(objects::TriggerView* view) : m_view(view) {
  m_per_page = true;
  m_name = "trigger";
  m_title = _("Trigger view");
  m_description = _("Trigger view actions");
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
}

}  // namespace orvandel::interface::actions
