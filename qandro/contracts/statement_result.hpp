#pragma once

#include <variant>

#include <glibmm/refptr.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::providers::contracts {

// The result of one statement of a script: its rows (a statement with a result set), or the number
// of rows it affected as an integer value (any other statement).
using StatementResult = std::variant<Glib::RefPtr<model::data::TableModel>, model::data::ValuePtr>;

}  // namespace orvandel::providers::contracts
