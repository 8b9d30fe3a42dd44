#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "routine" action group.
class RoutineActions : public actions::core::ActionsBase {
public:
  RoutineActions();
};

}  // namespace orvandel::interface::actions
