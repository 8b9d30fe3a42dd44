#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions::core {

// The "workspace" action group.
class WorkspaceActions : public actions::core::ActionsBase {
public:
  WorkspaceActions();
};

}  // namespace orvandel::interface::actions::core
