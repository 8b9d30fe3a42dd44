#pragma once

// The state of a row that left the compact store (not a public API).

#include <cstddef>
#include <string>
#include <vector>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

class RowModel;

namespace detail {

// A cell's bytes as read beside its text (TableModel::set_carried_columns), good while the cell holds
// `value` unchanged.
struct Carried {
  std::size_t column = 0;
  std::string bytes;
  ValuePtr value;
};

struct RowData {
  int version = 0;
  std::vector<ValuePtr> values;
  std::vector<Carried> carried;
  RowModel* handle = nullptr;  // the live row object, if any (it unregisters itself)
};

}  // namespace detail
}  // namespace orvandel::model::data
