/*
 * Maps each action to a fixed lower-case word through a switch that has no default.
 */
#include "vossa/contracts/database/sql_action.hpp"

namespace orvandel::vossa::contracts::database {

std::string to_string(SqlAction action) {
  switch (action) {
    case SqlAction::INSERT: return "insert";
    case SqlAction::UPDATE: return "update";
    case SqlAction::DELETE: return "delete";
    case SqlAction::SCHEMA: return "schema";
    case SqlAction::FEATURE: return "feature";
  }
  // Reached when a cast number, such as 7, matches no case.
  return {};
}

}  // namespace orvandel::vossa::contracts::database
