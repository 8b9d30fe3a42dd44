/*
 * Binds the role page's commands to its view. The callbacks read m_view only when activated, so
 * building the group with a null view runs none of them.
 */
#include "interface/actions/role_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/editors/account_view.hpp"

namespace orvandel::interface::actions {

RoleActions::RoleActions(objects::RoleView* view) : m_view(view) {
  m_per_page = true;
  m_name = "role";
  m_title = _("Role view");
  m_description = _("Role view actions");
  // The captured pointer refers to a string literal, so it stays valid for as long as the callback
  // lives.
  for (const char* action : {"append", "delete"}) add(action, [this, action] { m_view->activate_on_page(action); });
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
}

}  // namespace orvandel::interface::actions
