#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class UserView;
}

namespace orvandel::interface::actions {

// The "user" action group: saving the user editor, and adding and removing rows of its object
// privilege page.
class UserActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit UserActions(objects::UserView* view = nullptr);

private:
  objects::UserView* m_view;
};

}  // namespace orvandel::interface::actions
