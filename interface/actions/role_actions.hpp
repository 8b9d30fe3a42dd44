#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "role" action group.
class RoleActions : public actions::core::ActionsBase {
public:
  RoleActions();
};

}  // namespace orvandel::interface::actions
