#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::model {

// The "diagram" action group.
class DiagramActions : public actions::core::ActionsBase {
public:
  DiagramActions();

private:
  void action_save();
  void action_save_as();
  void action_export();
};

}  // namespace orvandel::interface::model
