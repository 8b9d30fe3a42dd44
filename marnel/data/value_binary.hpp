#pragma once

#include <string>

#include <glibmm/bytes.h>
#include <glibmm/refptr.h>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// Bytes (BINARY, VARBINARY, BIT and the BLOB types). to_string() is their hexadecimal form; a BIT's
// is its number in decimal, which reads back as the same bits when typed.
class ValueBinary : public ValueObject {
public:
  explicit ValueBinary(std::string bytes = {}, DataType type = DataType::BINARY);
  static std::shared_ptr<ValueBinary> create(std::string bytes = {}, DataType type = DataType::BINARY);

  std::string_view get_bytes() const { return m_bytes; }
  // A copy of the bytes.
  Glib::RefPtr<Glib::Bytes> to_bytes() const;
  void set_bytes(std::string bytes);
  // True when the bytes are valid UTF-8 without a NUL byte (an empty value is text).
  bool is_text() const;

  // Replace the bytes with a file's content / write them to a file. Both throw Glib::FileError.
  void load(const std::string& filename);
  void save(const std::string& filename) const;

  std::string to_string() const override;
  std::string_view get_stored() const override { return m_bytes; }
  ValuePtr clone() const override;

private:
  std::string m_bytes;
};

}  // namespace orvandel::model::data
