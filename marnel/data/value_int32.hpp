#pragma once

#include "marnel/data/value_integer.hpp"

namespace orvandel::model::data {

// An integer that fits 32 bits: TINYINT, SMALLINT, MEDIUMINT, INT, YEAR and the small unsigned types.
class ValueInt32 : public ValueInteger {
public:
  explicit ValueInt32(std::int32_t value = 0, DataType type = DataType::INT)
      : ValueInteger(std::int64_t{value}, type) {}
  static std::shared_ptr<ValueInt32> create(std::int32_t value = 0, DataType type = DataType::INT);

  std::int32_t get_int32() const { return static_cast<std::int32_t>(to_integer()); }
  // A value outside the 32-bit range is refused with a critical message.
  void set_itsvalue(std::int64_t value) override;
  ValuePtr clone() const override;
};

}  // namespace orvandel::model::data
