#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "index" action group.
class IndexActions : public actions::core::ActionsBase {
public:
  IndexActions();
};

}  // namespace orvandel::interface::actions
