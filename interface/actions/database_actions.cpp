#include "interface/actions/database_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/database_view.hpp"

namespace orvandel::interface::actions {

DatabaseActions::DatabaseActions() {
  m_name = "database";
  m_title = _("Database view");
  m_description = _("Database view actions");
  add("save", [this] {
    // Another kind of page has no such command.
    if (auto* view = m_finder.find_as<objects::DatabaseView>(get_app())) view->save_async([](const auto&) {});
  });
}

}  // namespace orvandel::interface::actions
