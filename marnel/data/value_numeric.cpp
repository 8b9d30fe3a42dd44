/*
 * Pairs a double with its text: create() derives the text from the number, while the constructor
 * takes both as given.
 */
#include "marnel/data/value_numeric.hpp"

#include "marnel/data/number_text.hpp"

namespace orvandel::model::data {

ValueNumeric::ValueNumeric(double value, std::string text, DataType type)
    : ValueObject(type), m_value(value), m_text(std::move(text)) {}

std::shared_ptr<ValueNumeric> ValueNumeric::create(double value, DataType type) {
  // A FLOAT is narrowed first, as 0.1f widened to double is 0.10000000149011612.
  std::string text =
      type == DataType::FLOAT ? detail::format_float(static_cast<float>(value)) : detail::format_double(value);
  return std::make_shared<ValueNumeric>(value, std::move(text), type);
}

ValuePtr ValueNumeric::clone() const { return std::make_shared<ValueNumeric>(m_value, m_text, get_data_type()); }

}  // namespace orvandel::model::data
