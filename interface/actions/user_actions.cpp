#include "interface/actions/user_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/account_view.hpp"

namespace orvandel::interface::actions {

UserActions::UserActions() {
  m_name = "user";
  m_title = _("User view");
  m_description = _("User view actions");
  // Another kind of page has no such command.
  for (const char* action : {"append", "delete"})
    add(action, [this, action] {
      if (auto* view = m_finder.find_as<objects::UserView>(get_app())) view->activate_on_page(action);
    });
  add("save", [this] {
    if (auto* view = m_finder.find_as<objects::UserView>(get_app())) view->save_async([](const auto&) {});
  });
}

}  // namespace orvandel::interface::actions
