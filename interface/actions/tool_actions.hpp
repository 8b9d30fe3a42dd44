#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "tools" action group: "diagram" opens a new model page in the current workspace.
class ToolActions : public actions::core::ActionsBase {
public:
  ToolActions();

private:
  void action_diagram();
};

}  // namespace orvandel::interface::actions
