/*
 * Keeps a 64-bit integer as raw bits, a signedness flag and a ready-made text. Constructors and
 * setters go through store(), which sets the three together; keep_digits() alone then changes the
 * text.
 */
#include "marnel/data/value_integer.hpp"

#include <limits>

namespace orvandel::model::data {

ValueInteger::ValueInteger(std::int64_t value, DataType type) : ValueObject(type) {
  store(static_cast<std::uint64_t>(value), false);
}

ValueInteger::ValueInteger(std::uint64_t value, DataType type) : ValueObject(type) { store(value, true); }

std::shared_ptr<ValueInteger> ValueInteger::create(std::int64_t value, DataType type) {
  return std::make_shared<ValueInteger>(value, type);
}

std::shared_ptr<ValueInteger> ValueInteger::create_unsigned(std::uint64_t value, DataType type) {
  return std::make_shared<ValueInteger>(value, type);
}

void ValueInteger::store(std::uint64_t bits, bool is_unsigned) {
  m_bits = bits;
  m_unsigned = is_unsigned;
  // The flag decides how the bits read: all ones is "-1" when signed and "18446744073709551615"
  // when unsigned.
  m_text = is_unsigned ? std::to_string(bits) : std::to_string(static_cast<std::int64_t>(bits));
}

std::int64_t ValueInteger::to_integer() const {
  if (m_unsigned && m_bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(m_bits);
}

std::uint64_t ValueInteger::to_unsigned() const {
  if (!m_unsigned && static_cast<std::int64_t>(m_bits) < 0) return 0;
  return m_bits;
}

double ValueInteger::to_double() const {
  // The inner cast restores the sign; without it -1 would become about 1.8e19.
  return m_unsigned ? static_cast<double>(m_bits) : static_cast<double>(static_cast<std::int64_t>(m_bits));
}

void ValueInteger::set_itsvalue(std::int64_t value) {
  store(static_cast<std::uint64_t>(value), false);
  changed();
}

void ValueInteger::set_unsigned(std::uint64_t value) {
  store(value, true);
  changed();
}

void ValueInteger::keep_digits(std::string_view digits) {
  if (digits.size() <= m_text.size() || m_text[0] == '-') return;
  const std::size_t zeros = digits.size() - m_text.size();
  // For the text "5", "0005" has three zeros in front and passes, while "0105" has a non-zero
  // digit at index 1 and is refused. The value stays the same, so the revision does too.
  if (digits.find_first_not_of('0') < zeros || digits.substr(zeros) != m_text) return;
  m_text = std::string(digits);
}

ValuePtr ValueInteger::clone() const {
  auto copy = m_unsigned ? create_unsigned(m_bits, get_data_type())
                         : create(static_cast<std::int64_t>(m_bits), get_data_type());
  copy->keep_digits(m_text);
  return copy;
}

}  // namespace orvandel::model::data
