#pragma once

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::interface::actions {

// The "query" action group.
class QueryActions : public actions::core::ActionsBase {
public:
  QueryActions();

private:
  void action_sql_execute();
};

}  // namespace orvandel::interface::actions
