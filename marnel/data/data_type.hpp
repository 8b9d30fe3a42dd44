#pragma once

namespace orvandel::model::data {

// Data type codes of columns and values. The numbers are stored in models, options and files and
// keep their meaning; codes marked "reserved" are never produced by the MySQL provider but may come
// from other sources and are carried through unchanged.
enum class DataType : int {
  UNKNOWN = 0,    // a type the provider does not know; values are texts
  NULL_TYPE = 1,  // a column that can only hold NULL (SELECT NULL)
  BOOLEAN = 2,
  INTEGER = 3,    // reserved: an integer of no declared width
  TINYINT = 4,    // signed 8-bit
  SMALLINT = 5,   // signed 16-bit; also YEAR
  INT = 6,        // signed 32-bit; also MEDIUMINT
  BIGINT = 7,     // signed 64-bit
  UTINYINT = 8,   // unsigned 8-bit
  USMALLINT = 9,  // unsigned 16-bit
  UINT = 10,      // unsigned 32-bit; also MEDIUMINT UNSIGNED
  UBIGINT = 11,   // unsigned 64-bit
  ENUM = 12,
  LOOKUP = 13,  // reserved: an enumeration-like kind
  SET = 14,
  DECIMAL = 15,  // exact decimal, every digit kept
  MONEY = 16,    // reserved: exact decimal of a currency
  FLOAT = 17,
  DOUBLE = 18,
  DATE = 19,
  TIME = 20,
  DATETIME = 21,
  TIMESTAMP = 22,
  INTERVAL = 23,      // reserved: a date or time span
  STRING = 24,        // character and text types
  FIXED_STRING = 25,  // reserved: fixed-length characters
  LONG_STRING = 26,   // long text
  XML = 27,           // reserved: XML text
  JSON = 28,
  GEOMETRY = 29,
  GEOGRAPHY = 30,     // reserved: spatial on a sphere
  BINARY = 31,        // BINARY and VARBINARY (BIT where a source cannot tell it apart)
  LARGE_BINARY = 32,  // BLOB types
  RAW = 33,           // a text written into SQL unchanged
  CHOICE = 36,        // a value picked from a list of choices
  VECTOR = 37,
  BIT = 38,  // BIT: its bytes hold a number, which is how the server compares it
};

inline int to_int(DataType type) { return static_cast<int>(type); }

// Families, as the grid and the exporters group the codes.
bool is_integer_type(DataType type);   // 2 to 11: booleans and integers
bool is_unsigned_type(DataType type);  // 8 to 11
bool is_numeric_type(DataType type);   // 15 to 18: decimals and floating point
bool is_temporal_type(DataType type);  // 19 to 23
bool is_text_type(DataType type);      // 12 to 14, 24 to 28, 33, 36, the unknown and the null type
bool is_spatial_type(DataType type);   // 29, 30
bool is_binary_type(DataType type);    // 31, 32, 37, 38

}  // namespace orvandel::model::data
