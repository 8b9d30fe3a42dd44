#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "guide" action group.
class HomeViewActions : public actions::core::ActionsBase {
public:
  HomeViewActions();
};

}  // namespace orvandel::interface::actions
