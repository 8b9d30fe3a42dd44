#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "win" action group.
class OutputsActions : public actions::core::ActionsBase {
public:
  OutputsActions();
};

}  // namespace orvandel::interface::actions
