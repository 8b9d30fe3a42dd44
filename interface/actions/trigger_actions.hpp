#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class TriggerView;
}

namespace orvandel::interface::actions {

// The "trigger" action group: saving the trigger editor.
class TriggerActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit TriggerActions(objects::TriggerView* view = nullptr);

private:
  objects::TriggerView* m_view;
};

}  // namespace orvandel::interface::actions
