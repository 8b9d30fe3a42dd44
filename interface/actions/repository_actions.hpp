#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "repository" action group.
class RepositoryActions : public actions::core::ActionsBase {
public:
  RepositoryActions();
};

}  // namespace orvandel::interface::actions
