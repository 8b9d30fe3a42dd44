/*
 * Creates, changes and copies boolean values.
 */
#include "marnel/data/value_boolean.hpp"

namespace orvandel::model::data {

std::shared_ptr<ValueBoolean> ValueBoolean::create(bool value, DataType type) {
  return std::make_shared<ValueBoolean>(value, type);
}

// Calls changed() even when the new value equals the old one.
void ValueBoolean::set_boolean(bool value) {
  m_value = value;
  changed();
}

ValuePtr ValueBoolean::clone() const { return create(m_value, get_data_type()); }

}  // namespace orvandel::model::data
