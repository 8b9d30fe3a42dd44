#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "tools" action group.
class ToolActions : public actions::core::ActionsBase {
public:
  ToolActions();
};

}  // namespace orvandel::interface::actions
