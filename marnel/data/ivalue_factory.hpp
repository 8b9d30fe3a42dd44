#pragma once

#include <string_view>

#include "marnel/data/value_object.hpp"

namespace orvandel::model::data {

// A value of the data type made from the text a user typed (or to_string() gave):
//   boolean: "1", "true", "yes", "on" / "0", "false", "no", "off", any letter case;
//   integers: whole decimal numbers, 32-bit values for codes 4, 5, 6, 8, 9 (64-bit when larger),
//     unsigned 64-bit for 10 and 11, signed 64-bit for 3 and 7; a SMALLINT (as a YEAR comes)
//     written with leading zeros ("0000") keeps them;
//   decimals (15, 16): [sign] digits [. digits], kept digit for digit;
//   float, double: any decimal number with an optional exponent, its text kept;
//   dates and times: the forms of value_object.hpp ("T" accepted between date and time);
//   binary (31, 32, 37): hexadecimal digits, optionally after "0x", become bytes; any other text
//     is taken as its bytes;
//   BIT: a number as bit_text.hpp reads it (decimal, 0x..., b'...') becomes its bytes;
//   spatial: well-known text, perhaps after "SRID=n;", becomes the stored bytes (ValueSpatial::parse);
//   every other code (texts, enumerations, JSON, ...): a text value.
// A text that does not read as the type becomes a text value carrying the type's code, so that
// nothing typed is lost; it never gives a null value.
ValuePtr ivalue_factory(DataType type, std::string_view text);

// A value from the form a server stores it in: as ivalue_factory, except that binary and spatial
// codes take the bytes as they are.
ValuePtr value_from_stored(DataType type, std::string_view stored);

// The value a new row starts with: false, 0, the empty text; NULL for dates, times, binary and
// spatial codes.
ValuePtr default_value(DataType type);

}  // namespace orvandel::model::data
