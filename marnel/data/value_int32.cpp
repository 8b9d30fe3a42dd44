/*
 * Holds set_itsvalue() to the 32-bit range and makes copies that stay of the 32-bit class.
 */
#include "marnel/data/value_int32.hpp"

#include <limits>

#include <glib.h>

namespace orvandel::model::data {

std::shared_ptr<ValueInt32> ValueInt32::create(std::int32_t value, DataType type) {
  return std::make_shared<ValueInt32>(value, type);
}

void ValueInt32::set_itsvalue(std::int64_t value) {
  // A refused value, such as 2147483648, leaves number, text and revision untouched.
  g_return_if_fail(value >= std::numeric_limits<std::int32_t>::min() &&
                   value <= std::numeric_limits<std::int32_t>::max());
  ValueInteger::set_itsvalue(value);
}

ValuePtr ValueInt32::clone() const {
  auto copy = create(get_int32(), get_data_type());
  // create() writes plain digits, so without this a "0000" would be copied as "0".
  copy->keep_digits(to_string());
  return copy;
}

}  // namespace orvandel::model::data
