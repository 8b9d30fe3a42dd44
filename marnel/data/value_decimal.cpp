/*
 * Keeps an exact decimal as text checked once, in create(); a double is worked out from it on each
 * call.
 */
#include "marnel/data/value_decimal.hpp"

#include <glib.h>

#include "marnel/data/number_text.hpp"

namespace orvandel::model::data {

ValueDecimal::ValueDecimal(std::string digits, DataType type) : ValueObject(type), m_digits(std::move(digits)) {}

std::shared_ptr<ValueDecimal> ValueDecimal::create(std::string digits, DataType type) {
  // The constructor checks nothing, so text that has not been checked yet has to come in here.
  g_return_val_if_fail(detail::is_decimal_text(digits, false), nullptr);
  return std::make_shared<ValueDecimal>(std::move(digits), type);
}

double ValueDecimal::to_double() const { return g_ascii_strtod(m_digits.c_str(), nullptr); }

ValuePtr ValueDecimal::clone() const { return std::make_shared<ValueDecimal>(m_digits, get_data_type()); }

}  // namespace orvandel::model::data
