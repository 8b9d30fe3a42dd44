/*
 * Forwards the user editor's commands to its view and follows the view's modified state.
 */
#include "interface/actions/user_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/editors/account_view.hpp"

namespace orvandel::interface::actions {

UserActions::UserActions(objects::UserView* view) : m_view(view) {
  m_per_page = true;
  m_name = "user";
  m_title = _("User view");
  m_description = _("User view actions");
  // The name is captured by value as a pointer to a literal, so it outlives the loop.
  for (const char* action : {"append", "delete"}) add(action, [this, action] { m_view->activate_on_page(action); });
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
}

}  // namespace orvandel::interface::actions
