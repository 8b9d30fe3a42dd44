#pragma once

#include <string_view>

#include "marnel/data/iinteger.hpp"
#include "marnel/data/inumeric.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// A 64-bit integer, signed or unsigned: BIGINT and INT UNSIGNED columns and affected-row counts.
// Unsigned values above the signed range keep every digit in to_string() and to_unsigned();
// to_integer() gives INT64_MAX for them, so that they still sort last.
class ValueInteger : public ValueObject, public IInteger, public INumeric {
public:
  explicit ValueInteger(std::int64_t value = 0, DataType type = DataType::BIGINT);
  ValueInteger(std::uint64_t value, DataType type);
  static std::shared_ptr<ValueInteger> create(std::int64_t value = 0, DataType type = DataType::BIGINT);
  static std::shared_ptr<ValueInteger> create_unsigned(std::uint64_t value, DataType type = DataType::UBIGINT);

  bool is_unsigned() const { return m_unsigned; }
  std::int64_t to_integer() const override;
  // 0 for negative values.
  std::uint64_t to_unsigned() const;
  double to_double() const override;

  // Shown as `digits` where they write this same value with leading zeros, as the server writes
  // a YEAR's year 0 ("0000"); otherwise nothing changes.
  void keep_digits(std::string_view digits);

  // Change the value in place.
  virtual void set_itsvalue(std::int64_t value);
  void set_unsigned(std::uint64_t value);

  std::string to_string() const override { return m_text; }
  std::string_view get_stored() const override { return m_text; }
  ValuePtr clone() const override;

private:
  void store(std::uint64_t bits, bool is_unsigned);

  std::uint64_t m_bits = 0;
  bool m_unsigned = false;
  std::string m_text;
};

}  // namespace orvandel::model::data
