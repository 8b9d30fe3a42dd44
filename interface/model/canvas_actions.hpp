#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::model {

// The "canvas" action group.
class CanvasActions : public actions::core::ActionsBase {
public:
  CanvasActions();
};

}  // namespace orvandel::interface::model
