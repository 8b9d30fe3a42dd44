#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "trigger" action group.
class TriggerActions : public actions::core::ActionsBase {
public:
  TriggerActions();
};

}  // namespace orvandel::interface::actions
