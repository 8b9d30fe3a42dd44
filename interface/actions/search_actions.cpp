#include "interface/actions/search_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

SearchActions::SearchActions() {
  m_name = "search";
  m_title = _("Search view");
  m_description = _("Search view actions");
}

}  // namespace orvandel::interface::actions
