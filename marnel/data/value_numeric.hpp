#pragma once

#include "marnel/data/inumeric.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// A floating-point number (FLOAT, DOUBLE). It keeps the text it was read from, so that a server's
// text comes back unchanged; a number made from a double gets the shortest text that reads back.
class ValueNumeric : public ValueObject, public INumeric {
public:
  ValueNumeric(double value, std::string text, DataType type);
  static std::shared_ptr<ValueNumeric> create(double value = 0, DataType type = DataType::DOUBLE);

  double to_double() const override { return m_value; }
  std::string to_string() const override { return m_text; }
  std::string_view get_stored() const override { return m_text; }
  ValuePtr clone() const override;

private:
  double m_value;
  std::string m_text;
};

}  // namespace orvandel::model::data
