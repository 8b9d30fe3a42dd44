#pragma once

#include "marnel/data/inumeric.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// An exact decimal (DECIMAL, NUMERIC) kept as its digits: DECIMAL(65,30) loses none.
class ValueDecimal : public ValueObject, public INumeric {
public:
  ValueDecimal(std::string digits, DataType type);
  // A decimal from its text ([sign] digits [. digits]); null with a critical message when the text is
  // not a decimal number.
  static std::shared_ptr<ValueDecimal> create(std::string digits, DataType type = DataType::DECIMAL);

  const std::string& get_digits() const { return m_digits; }
  // The nearest double.
  double to_double() const override;
  std::string to_string() const override { return m_digits; }
  std::string_view get_stored() const override { return m_digits; }
  ValuePtr clone() const override;

private:
  std::string m_digits;
};

}  // namespace orvandel::model::data
