#include "interface/actions/repository_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

RepositoryActions::RepositoryActions() {
  m_name = "repository";
  m_title = _("Object tree");
  m_description = _("Object tree actions");
}

}  // namespace orvandel::interface::actions
