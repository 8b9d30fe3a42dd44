#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "table" action group.
class TableActions : public actions::core::ActionsBase {
public:
  TableActions();
};

}  // namespace orvandel::interface::actions
