#pragma once

#include <string>

namespace orvandel::vossa::contracts::database {

// What a data-change builder makes of its rows. SCHEMA and FEATURE make no statement.
enum class SqlAction : int {
  INSERT = 0,
  UPDATE = 1,
  DELETE = 2,
  SCHEMA = 3,
  FEATURE = 4,
};

// The action's nick ("insert", "update", ...); the empty text for a number outside the enumeration.
std::string to_string(SqlAction action);

}  // namespace orvandel::vossa::contracts::database
