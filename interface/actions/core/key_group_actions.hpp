#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::helpers {
struct KeyGroup;
}

namespace orvandel::interface::actions::core {

// The keys of one widget (helpers::KeyGroup) as a registered group, so that the accelerator file
// saves them and the preferences list and rebind them. Its actions are disabled in the window:
// the widget itself answers its keys while it has the keyboard focus, and a key bound here goes
// on to other actions anywhere else.
class KeyGroupActions : public ActionsBase {
public:
  explicit KeyGroupActions(const helpers::KeyGroup& keys);
};

}  // namespace orvandel::interface::actions::core
