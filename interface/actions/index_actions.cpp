#include "interface/actions/index_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

IndexActions::IndexActions() {
  m_name = "index";
  m_title = _("Index view");
  m_description = _("Index view actions");
}

}  // namespace orvandel::interface::actions
