#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "marnel/data/data_type.hpp"

namespace orvandel::model::data {

class ValueObject;
using ValuePtr = std::shared_ptr<ValueObject>;

// One cell value. Values are shared (a row and a transposed view of it may hold the same object) and
// some kinds change in place (set_itsvalue, load); every such change raises get_revision().
//
// Text forms, as to_string() gives them:
//   null         ""  (callers that show NULL test get_is_null() first)
//   string       the text itself
//   binary       the bytes in upper-case hexadecimal, two digits a byte, no prefix ("0A1B")
//   spatial      well-known text of the geometry, "POINT(1 2)"; hexadecimal when it does not parse
//   boolean      "true" or "false"
//   integer      decimal digits with a leading "-" when negative; every digit of 64-bit values
//   numeric      the text the value was read from, else the shortest text that reads back to the
//                same double ("0.1", "1e+100")
//   decimal      the digits as read, every one kept ("-12345678901234567890.123456789")
//   date         "YYYY-MM-DD"; time "[-]HH:MM:SS[.ffffff]" (hours may pass 24); date-time and
//                timestamp "YYYY-MM-DD HH:MM:SS[.ffffff]"; fractions keep the digits they were read
//                with; zero dates ("0000-00-00") are kept as they are
//
// get_stored() is the same text without a copy, except for binary and spatial values, whose stored
// form is their bytes.
class ValueObject {
public:
  virtual ~ValueObject();
  ValueObject(const ValueObject&) = delete;
  ValueObject& operator=(const ValueObject&) = delete;

  DataType get_data_type() const { return m_data_type; }
  virtual bool get_is_null() const { return false; }

  virtual std::string to_string() const = 0;
  // The value as stored; valid until the value changes or goes.
  virtual std::string_view get_stored() const = 0;
  // An independent copy: changing one leaves the other as it was.
  virtual ValuePtr clone() const = 0;

  std::uint32_t get_revision() const { return m_revision; }

protected:
  explicit ValueObject(DataType type) : m_data_type(type) {}
  void changed() { ++m_revision; }

private:
  DataType m_data_type;
  std::uint32_t m_revision = 0;
};

}  // namespace orvandel::model::data
