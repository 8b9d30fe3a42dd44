#include "interface/actions/role_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/account_view.hpp"

namespace orvandel::interface::actions {

RoleActions::RoleActions() {
  m_name = "role";
  m_title = _("Role view");
  m_description = _("Role view actions");
  // Another kind of page has no such command.
  for (const char* action : {"append", "delete"})
    add(action, [this, action] {
      if (auto* view = m_finder.find_as<objects::RoleView>(get_app())) view->activate_on_page(action);
    });
  add("save", [this] {
    if (auto* view = m_finder.find_as<objects::RoleView>(get_app())) view->save_async([](const auto&) {});
  });
}

}  // namespace orvandel::interface::actions
