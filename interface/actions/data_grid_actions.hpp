#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "datagrid" action group.
class DataGridActions : public actions::core::ActionsBase {
public:
  DataGridActions();

private:
  void action_copy_as_table();
};

}  // namespace orvandel::interface::actions
