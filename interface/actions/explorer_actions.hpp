#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "explorer" action group.
class ExplorerActions : public actions::core::ActionsBase {
public:
  ExplorerActions();
};

}  // namespace orvandel::interface::actions
