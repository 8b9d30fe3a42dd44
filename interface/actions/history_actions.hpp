#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "history" action group.
class HistoryActions : public actions::core::ActionsBase {
public:
  HistoryActions();
};

}  // namespace orvandel::interface::actions
