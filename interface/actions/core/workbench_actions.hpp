#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::workbench {
class Workbench;
}

namespace orvandel::interface::actions::core {

// The "workbench" group: tabs, pages, zen mode, full screen, update, preferences and about.
class WorkbenchActions : public ActionsBase {
public:
  WorkbenchActions();

private:
  workbench::Workbench* window() const;
  void action_update();
  void action_about();
  void action_preferences();
};

}  // namespace orvandel::interface::actions::core
