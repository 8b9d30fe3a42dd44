#include "interface/model/diagram_actions.hpp"

#include <glibmm/i18n.h>

namespace orvandel::interface::model {

DiagramActions::DiagramActions() {
  m_name = "diagram";
  m_title = _("Model diagram");
  m_description = _("Model diagram actions");
  add("save", [this] { action_save(); });
  add("save_as", [this] { action_save_as(); });
  add("export", [this] { action_export(); });
}

void DiagramActions::action_save() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!current_worksheet()) return;
}

void DiagramActions::action_save_as() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!current_worksheet()) return;
}

void DiagramActions::action_export() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!current_worksheet()) return;
}

}  // namespace orvandel::interface::model
