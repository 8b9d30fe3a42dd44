/*
 * Registers the group's names and one action without a parameter, which only writes a warning to
 * the log.
 */
#include "interface/actions/home_view_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

HomeViewActions::HomeViewActions() {
  m_name = "guide";
  m_title = _("User guide view");
  m_description = _("User guide view actions");
  add("message", [] { g_warning("Message action called"); });
}

}  // namespace orvandel::interface::actions
