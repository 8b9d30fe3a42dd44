#include "interface/actions/snippet_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::actions {

SnippetActions::SnippetActions() {
  m_name = "snippet";
  m_title = _("Snippet pane");
  m_description = _("Snippet pane actions");
}

}  // namespace orvandel::interface::actions
