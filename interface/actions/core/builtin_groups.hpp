#pragma once

#include <memory>
#include <vector>

namespace orvandel::interface::actions::core {

class ActionsBase;

// The built-in groups, new, in the order the action manager registers them.
std::vector<std::shared_ptr<ActionsBase>> create_builtin_groups();

}  // namespace orvandel::interface::actions::core
