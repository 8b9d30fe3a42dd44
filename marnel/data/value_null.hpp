#pragma once

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// SQL NULL, of the data type of the column it came from.
class ValueNull : public ValueObject {
public:
  explicit ValueNull(DataType type = DataType::UNKNOWN) : ValueObject(type) {}
  static std::shared_ptr<ValueNull> create(DataType type = DataType::UNKNOWN);

  bool get_is_null() const override { return true; }
  std::string to_string() const override { return {}; }
  std::string_view get_stored() const override { return {}; }
  ValuePtr clone() const override;
};

}  // namespace orvandel::model::data
