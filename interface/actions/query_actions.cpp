#include "interface/actions/query_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/actions/core/worksheet_target.hpp"

namespace orvandel::interface::actions {

QueryActions::QueryActions() {
  m_name = "query";
  m_title = _("Query view");
  m_description = _("Query view actions");
  add("execute", [this] { action_sql_execute(); });
}

void QueryActions::action_sql_execute() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

}  // namespace orvandel::interface::actions
