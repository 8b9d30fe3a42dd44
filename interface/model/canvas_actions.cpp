#include "interface/model/canvas_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::model {

CanvasActions::CanvasActions() {
  m_name = "canvas";
  m_title = _("Model canvas");
  m_description = _("Model canvas actions");
}

}  // namespace orvandel::interface::model
