#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "sqlview" action group.
class SqlViewActions : public actions::core::ActionsBase {
public:
  SqlViewActions();
};

}  // namespace orvandel::interface::actions
