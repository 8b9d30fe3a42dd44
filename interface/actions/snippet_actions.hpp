#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "snippet" action group.
class SnippetActions : public actions::core::ActionsBase {
public:
  SnippetActions();
};

}  // namespace orvandel::interface::actions
