/*
 * Holds one bool and derives its integer and text forms from it on every call, so there is no
 * cached text to keep in step.
 */
#pragma once

#include "marnel/data/iinteger.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// true or false; as an integer 1 or 0.
class ValueBoolean : public ValueObject, public IInteger {
public:
  explicit ValueBoolean(bool value = false, DataType type = DataType::BOOLEAN) : ValueObject(type), m_value(value) {}
  static std::shared_ptr<ValueBoolean> create(bool value = false, DataType type = DataType::BOOLEAN);

  bool get_boolean() const { return m_value; }
  void set_boolean(bool value);

  std::int64_t to_integer() const override { return m_value ? 1 : 0; }
  std::string to_string() const override { return m_value ? "true" : "false"; }
  // The view is of a string literal, so it outlives the object and later changes to it.
  std::string_view get_stored() const override { return m_value ? "true" : "false"; }
  ValuePtr clone() const override;

private:
  bool m_value;
};

}  // namespace orvandel::model::data
