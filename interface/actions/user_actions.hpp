#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "user" action group.
class UserActions : public actions::core::ActionsBase {
public:
  UserActions();
};

}  // namespace orvandel::interface::actions
