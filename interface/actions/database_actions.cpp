/*
 * Registers the group's texts and a save action that starts an asynchronous save on the given
 * page, with an empty completion callback.
 */
#include "interface/actions/database_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/editors/database_view.hpp"

namespace orvandel::interface::actions {

DatabaseActions::DatabaseActions(objects::DatabaseView* view) : m_view(view) {
  m_per_page = true;
  m_name = "database";
  m_title = _("Database view");
  m_description = _("Database view actions");
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
}

}  // namespace orvandel::interface::actions
