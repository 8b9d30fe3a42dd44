/*
 * Forwards the result menu's commands to the search view, which holds the selection they act on.
 * Only "query" adds something of its own, the row limit taken from the user's settings.
 */
#include "interface/actions/search_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/objects/tools/search_view.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::actions {

namespace {

// Falls back to 1000 when the container, the user settings or their data grid part is missing. It
// is read at each "query" activation, so a changed limit applies to the next query.
int records_limit() {
  auto* container = vossa::foundation::Services::container();
  if (!container || !container->has<setting::UserSetting>()) return 1000;
  auto settings = container->resolve<setting::UserSetting>();
  return settings && settings->get_datagrid() ? settings->get_datagrid()->get_records_limit() : 1000;
}

}  // namespace

SearchActions::SearchActions(objects::SearchView* view) : m_view(view) {
  m_per_page = true;
  m_name = "search";
  m_title = _("Search view");
  m_description = _("Search view actions");
  add("open", [this] { m_view->open_selected(); });
  add("edit", [this] { m_view->edit_selected(); });
  add("query", [this] { m_view->query_selected(records_limit()); });
  add("source", [this] { m_view->source_selected(); });
}

}  // namespace orvandel::interface::actions
