/*
 * Turns text or stored bytes into value objects chosen by data type. ivalue_factory() takes
 * written text: typed_value() sends it to the helper for its type, a null result means that the
 * text does not read as that type, and the text is then kept as a string value under the same
 * type. value_from_stored() takes bytes as they are for binary, bit and spatial types and uses the
 * text path for the others. default_value() makes the starting value of a type without any text.
 */
#include "marnel/data/ivalue_factory.hpp"

#include <limits>
#include <optional>
#include <string>

#include <glib.h>

#include "marnel/data/bit_text.hpp"
#include "marnel/data/number_text.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_date_time.hpp"
#include "marnel/data/value_decimal.hpp"
#include "marnel/data/value_int32.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_numeric.hpp"
#include "marnel/data/value_spatial.hpp"
#include "marnel/data/value_string.hpp"

namespace orvandel::model::data {

namespace {

// The fallback for text no other helper takes; the value still carries the column's type, not
// STRING.
ValuePtr text_value(DataType type, std::string_view text) { return ValueString::create(std::string(text), type); }

bool equals_any_case(std::string_view text, const char* word) {
  // The lengths are compared first because a string_view need not end in a zero; the comparison
  // then stays within both texts.
  return text.size() == std::char_traits<char>::length(word) &&
         g_ascii_strncasecmp(text.data(), word, text.size()) == 0;
}

ValuePtr boolean_value(std::string_view text) {
  for (const char* word : {"1", "true", "yes", "on"})
    if (equals_any_case(text, word)) return ValueBoolean::create(true);
  for (const char* word : {"0", "false", "no", "off"})
    if (equals_any_case(text, word)) return ValueBoolean::create(false);
  // Any other word, "2" for one, is no boolean and ends as text in ivalue_factory().
  return nullptr;
}

ValuePtr signed_value(DataType type, std::string_view text, bool narrow) {
  auto value = detail::parse_int64(text);
  if (!value) return nullptr;
  // `narrow` chooses the small object only when the number fits 32 bits. An INT text of 3000000000
  // still becomes a value, as a ValueInteger.
  if (narrow && *value >= std::numeric_limits<std::int32_t>::min() &&
      *value <= std::numeric_limits<std::int32_t>::max())
    return ValueInt32::create(static_cast<std::int32_t>(*value), type);
  return ValueInteger::create(*value, type);
}

ValuePtr unsigned_value(DataType type, std::string_view text) {
  auto value = detail::parse_uint64(text);
  if (!value) return nullptr;
  return ValueInteger::create_unsigned(*value, type);
}

// Reads hexadecimal digits, with or without 0x, and otherwise takes the text's own characters as
// the bytes. "0x4142" gives the two bytes AB, while "414" has an odd count and gives its three
// characters.
ValuePtr binary_value(DataType type, std::string_view text) {
  std::string_view digits = text;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  std::string bytes;
  bool hex = digits.size() % 2 == 0;
  if (hex) {
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; hex && i < digits.size(); i += 2) {
      int high = g_ascii_xdigit_value(digits[i]), low = g_ascii_xdigit_value(digits[i + 1]);
      hex = high >= 0 && low >= 0;
      bytes.push_back(static_cast<char>(high << 4 | low));
    }
  }
  // Replaces whatever was gathered before a bad digit, and uses `text`, so a 0x prefix is kept as
  // part of the bytes.
  if (!hex) bytes = std::string(text);
  return ValueBinary::create(std::move(bytes), type);
}

ValuePtr bit_value(std::string_view text) {
  auto number = bit_text::read(text);
  if (!number) return nullptr;
  // The bytes are the fewest that hold the number, not the column's width: "5" gives one byte and
  // "256" two.
  return ValueBinary::create(bit_text::bytes_of(*number), DataType::BIT);
}

ValuePtr spatial_value(DataType type, std::string_view text) {
  auto bytes = ValueSpatial::parse(text);
  if (!bytes) return nullptr;
  return ValueSpatial::create(std::move(*bytes), type);
}

ValuePtr typed_value(DataType type, std::string_view text) {
  switch (type) {
    case DataType::BOOLEAN: return boolean_value(text);
    case DataType::SMALLINT: {
      // A YEAR comes as a SMALLINT: the year 0 keeps the four digits the server writes for it,
      // as "0" typed back would be the year 2000.
      auto value = signed_value(type, text, true);
      // A text that did not parse leaves `value` null; the cast of a null pointer is null too, so
      // the digits are skipped and null is returned.
      if (auto* integer = dynamic_cast<ValueInteger*>(value.get())) integer->keep_digits(text);
      return value;
    }
    case DataType::TINYINT:
    case DataType::INT: return signed_value(type, text, true);
    case DataType::UTINYINT:
    case DataType::USMALLINT:
      // Both unsigned types fit a signed 32-bit number, so they share the signed parser, and the
      // sign has to be refused here. "-1" ends as text; "-0" is let through to the parser.
      if (!text.empty() && text.front() == '-' && text != "-0") return nullptr;
      return signed_value(type, text, true);
    case DataType::INTEGER:
    case DataType::BIGINT: return signed_value(type, text, false);
    case DataType::UINT:
    // UINT reaches 4294967295 and UBIGINT goes past the signed 64-bit maximum, so neither can take
    // the signed 32-bit path.
    case DataType::UBIGINT: return unsigned_value(type, text);
    case DataType::DECIMAL:
    case DataType::MONEY:
      if (!detail::is_decimal_text(text, false)) return nullptr;
      // Built from the text and not from a double, which could not keep every digit.
      return std::make_shared<ValueDecimal>(std::string(text), type);
    case DataType::FLOAT:
    case DataType::DOUBLE: {
      auto value = detail::parse_double(text);
      if (!value) return nullptr;
      // The value gets both the number and the text it was read from.
      return std::make_shared<ValueNumeric>(*value, std::string(text), type);
    }
    case DataType::DATE:
    case DataType::TIME:
    case DataType::DATETIME:
    case DataType::TIMESTAMP: return ValueDateTime::parse(text, type);
    case DataType::BINARY:
    case DataType::LARGE_BINARY:
    case DataType::VECTOR: return binary_value(type, text);
    case DataType::BIT: return bit_value(text);
    case DataType::GEOMETRY:
    case DataType::GEOGRAPHY: return spatial_value(type, text);
    // Takes the text types and also INTERVAL and NULL_TYPE, which have no parser here.
    default: return text_value(type, text);
  }
}

}  // namespace

// The failed text is kept, so input that does not suit its type is not lost; a caller cannot take
// the type code alone as proof that parsing succeeded.
ValuePtr ivalue_factory(DataType type, std::string_view text) {
  if (auto value = typed_value(type, text)) return value;
  return text_value(type, text);
}

ValuePtr value_from_stored(DataType type, std::string_view stored) {
  switch (type) {
    case DataType::BINARY:
    case DataType::LARGE_BINARY:
    case DataType::VECTOR:
    // Stored bytes must not pass through the text readers: the stored bytes "4142" are four bytes,
    // which binary_value() would turn into two, and a stored BIT byte 0x35 is 53, which
    // bit_value() would read as the digit 5.
    case DataType::BIT: return ValueBinary::create(std::string(stored), type);
    case DataType::GEOMETRY:
    case DataType::GEOGRAPHY: return ValueSpatial::create(std::string(stored), type);
    // Such a column holds nothing but NULL, so the stored bytes are ignored.
    case DataType::NULL_TYPE: return ValueNull::create(type);
    default: return ivalue_factory(type, stored);
  }
}

ValuePtr default_value(DataType type) {
  switch (type) {
    case DataType::BOOLEAN: return ValueBoolean::create(false);
    case DataType::TINYINT:
    case DataType::SMALLINT:
    case DataType::INT:
    case DataType::UTINYINT:
    case DataType::USMALLINT: return ValueInt32::create(0, type);
    case DataType::INTEGER:
    case DataType::BIGINT: return ValueInteger::create(0, type);
    case DataType::UINT:
    // Made as unsigned, as unsigned_value() does for the same types.
    case DataType::UBIGINT: return ValueInteger::create_unsigned(0, type);
    case DataType::DECIMAL:
    case DataType::MONEY: return std::make_shared<ValueDecimal>("0", type);
    case DataType::FLOAT:
    case DataType::DOUBLE: return ValueNumeric::create(0, type);
    default:
      // These families have no neutral value to start from, so they start as NULL; INTERVAL comes
      // here through the temporal range. What remains is text and starts empty.
      if (is_temporal_type(type) || is_binary_type(type) || is_spatial_type(type) || type == DataType::NULL_TYPE)
        return ValueNull::create(type);
      return ValueString::create({}, type);
  }
}

}  // namespace orvandel::model::data
