#include "interface/actions/content_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

ContentActions::ContentActions() {
  m_name = "content";
  m_title = _("Content view");
  m_description = _("Content view actions");
}

}  // namespace orvandel::interface::actions
