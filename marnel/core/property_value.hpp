#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include <glibmm/datetime.h>

namespace orvandel::model::core {

// The value types a property can declare. The width of integer kinds matters when a value read from
// outside (JSON) is cut to the property's width.
enum class ValueKind {
  NONE,
  BOOLEAN,
  CHAR,
  UCHAR,
  INT,
  UINT,
  LONG,
  ULONG,
  INT64,
  UINT64,
  ENUM,
  FLAGS,
  FLOAT,
  DOUBLE,
  STRING,
  DATE_TIME,
  STRING_ARRAY,
  OBJECT,
  OTHER
};

const char* value_kind_name(ValueKind kind);

// One property value, tagged with its kind. Integers are kept at 64 bits (signed or unsigned as the
// kind is); objects travel as an untyped shared pointer plus the type it points at.
class PropertyValue {
public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Glib::DateTime,
                               std::vector<std::string>, std::shared_ptr<void>>;

  PropertyValue() = default;
  PropertyValue(ValueKind kind, Storage data, std::type_index type = typeid(void));

  static PropertyValue from_bool(bool v) { return {ValueKind::BOOLEAN, v}; }
  static PropertyValue from_signed(ValueKind kind, std::int64_t v) { return {kind, v}; }
  static PropertyValue from_unsigned(ValueKind kind, std::uint64_t v) { return {kind, v}; }
  static PropertyValue from_double(ValueKind kind, double v) { return {kind, v}; }
  static PropertyValue from_string(std::string v) { return {ValueKind::STRING, std::move(v)}; }
  static PropertyValue from_date_time(const Glib::DateTime& v) { return {ValueKind::DATE_TIME, v}; }
  static PropertyValue from_strings(std::vector<std::string> v) { return {ValueKind::STRING_ARRAY, std::move(v)}; }
  static PropertyValue from_object(std::shared_ptr<void> v, std::type_index type) {
    return {ValueKind::OBJECT, std::move(v), type};
  }

  ValueKind kind() const { return m_kind; }
  std::type_index type() const { return m_type; }
  bool is_set() const { return !std::holds_alternative<std::monostate>(m_data); }

  // Conversions are lenient: each reads whatever numeric alternative is held.
  bool get_bool() const;
  std::int64_t get_int64() const;
  std::uint64_t get_uint64() const;
  double get_double() const;
  std::string get_string() const;
  Glib::DateTime get_date_time() const;
  std::vector<std::string> get_strings() const;
  std::shared_ptr<void> get_object() const;

  // A short diagnostic text of the value, for kinds that have no other written form.
  std::string describe() const;

  bool operator==(const PropertyValue& other) const;

  const Storage& data() const { return m_data; }

private:
  ValueKind m_kind = ValueKind::NONE;
  Storage m_data;
  std::type_index m_type = typeid(void);
};

}  // namespace orvandel::model::core
