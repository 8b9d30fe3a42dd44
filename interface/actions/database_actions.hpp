#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "database" action group.
class DatabaseActions : public actions::core::ActionsBase {
public:
  DatabaseActions();
};

}  // namespace orvandel::interface::actions
