/*
 * Holds a byte string and shows it as hexadecimal, or as a number for BIT. New content passes
 * through set_bytes(), which stores it before calling changed().
 */
#include "marnel/data/value_binary.hpp"
#include "marnel/core/regular_file.hpp"

#include <cstring>

#include <glib.h>
#include <glibmm/fileutils.h>

#include "marnel/data/bit_text.hpp"

namespace orvandel::model::data {

ValueBinary::ValueBinary(std::string bytes, DataType type) : ValueObject(type), m_bytes(std::move(bytes)) {}

std::shared_ptr<ValueBinary> ValueBinary::create(std::string bytes, DataType type) {
  return std::make_shared<ValueBinary>(std::move(bytes), type);
}

Glib::RefPtr<Glib::Bytes> ValueBinary::to_bytes() const { return Glib::Bytes::create(m_bytes.data(), m_bytes.size()); }

void ValueBinary::set_bytes(std::string bytes) {
  m_bytes = std::move(bytes);
  changed();
}

// An embedded NUL or a broken sequence such as a lone 0xFF makes the value binary.
bool ValueBinary::is_text() const {
  if (std::memchr(m_bytes.data(), '\0', m_bytes.size())) return false;
  return g_utf8_validate(m_bytes.data(), static_cast<gssize>(m_bytes.size()), nullptr);
}

void ValueBinary::load(const std::string& filename) {
  // The file is read in full first, so a failed read leaves the old bytes and announces no change.
  set_bytes(core::RegularFile::read(filename, core::RegularFile::LARGEST_VALUE));
}

void ValueBinary::save(const std::string& filename) const { Glib::file_set_contents(filename, m_bytes); }

std::string ValueBinary::to_string() const {
  if (get_data_type() == DataType::BIT) return bit_text::text_of(m_bytes);
  static const char digits[] = "0123456789ABCDEF";
  std::string hex(m_bytes.size() * 2, '0');
  for (std::size_t i = 0; i < m_bytes.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would give a negative index. 0xAF gives digits 10
    // and 15, "AF".
    auto byte = static_cast<unsigned char>(m_bytes[i]);
    hex[2 * i] = digits[byte >> 4];
    hex[2 * i + 1] = digits[byte & 15];
  }
  return hex;
}

ValuePtr ValueBinary::clone() const { return create(m_bytes, get_data_type()); }

}  // namespace orvandel::model::data
