#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "search" action group.
class SearchActions : public actions::core::ActionsBase {
public:
  SearchActions();
};

}  // namespace orvandel::interface::actions
