#include "interface/actions/history_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

HistoryActions::HistoryActions() {
  m_name = "history";
  m_title = _("History");
  m_description = _("History actions");
}

}  // namespace orvandel::interface::actions
