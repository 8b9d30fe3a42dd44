#include "interface/model/diagram_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/actions/core/worksheet_target.hpp"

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
  if (!actions::core::current_worksheet(get_app())) return;
}

void DiagramActions::action_save_as() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

void DiagramActions::action_export() {
  // Acts on the current worksheet; with none open there is nothing to act on.
  if (!actions::core::current_worksheet(get_app())) return;
}

}  // namespace orvandel::interface::model
