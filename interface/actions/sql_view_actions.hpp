#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::objects {
class StandardView;
}

namespace orvandel::interface::actions {

// The "sqlview" action group: the view editor's data preview, query builder, output, save, beautify
// and minify. The preview is insensitive while it runs.
class SqlViewActions : public actions::core::ActionsBase {
public:
  // Without a page: the group as the action manager lists it.
  explicit SqlViewActions(objects::StandardView* view = nullptr);

private:
  objects::StandardView* m_view;
};

}  // namespace orvandel::interface::actions
