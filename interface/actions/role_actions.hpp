#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class RoleView;
}

namespace orvandel::interface::actions {

// The "role" action group: saving the role editor, and adding and removing rows of its object
// privilege page.
class RoleActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit RoleActions(objects::RoleView* view = nullptr);

private:
  objects::RoleView* m_view;
};

}  // namespace orvandel::interface::actions
