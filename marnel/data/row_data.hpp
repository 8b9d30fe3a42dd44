#pragma once

// The state of a row that left the compact store (not a public API).

#include <vector>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

class RowModel;

namespace detail {

struct RowData {
  int version = 0;
  std::vector<ValuePtr> values;
  RowModel* handle = nullptr;  // the live row object, if any (it unregisters itself)
};

}  // namespace detail
}  // namespace orvandel::model::data
