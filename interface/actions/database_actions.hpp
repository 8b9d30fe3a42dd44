#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class DatabaseView;
}

namespace orvandel::interface::actions {

// The "database" action group: saving the database editor.
class DatabaseActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit DatabaseActions(objects::DatabaseView* view = nullptr);

private:
  objects::DatabaseView* m_view;
};

}  // namespace orvandel::interface::actions
