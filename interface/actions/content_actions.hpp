#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "content" action group.
class ContentActions : public actions::core::ActionsBase {
public:
  ContentActions();
};

}  // namespace orvandel::interface::actions
