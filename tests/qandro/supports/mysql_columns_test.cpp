// How result fields of MariaDB 10.11 and MySQL 8 map to columns, from the metadata each sends.

#include <gtest/gtest.h>

#include "qandro/supports/mysql_session.hpp"

namespace mysql_columns_test {
namespace {

using orvandel::model::data::DataType;
using orvandel::providers::supports::detail::column_from_field;

// Character set numbers as they arrive in charsetnr. The set decides how a byte length turns into
// characters: 128 bytes are 32 characters in both utf8mb4 sets, 10 bytes are 10 in latin1.
constexpr unsigned binary = 63, utf8mb4 = 45, utf8mb4_0900 = 255, latin1 = 8;

// One field as the server describes it, and the column expected from it. type is an int so that a
// bare number such as 242 can be listed beside the named types.
struct Case {
  const char* what;
  int type;
  unsigned flags;
  unsigned charset;
  unsigned long length;
  DataType code;
  // Wide enough for 4294967295, the length of JSON and GEOMETRY, which a signed 32-bit int could
  // not hold.
  long long size;
};

// Copies each case into a MYSQL_FIELD, converts it and compares code and size. Texts, enums and
// sets divide the length by the bytes per character, so LONGTEXT gives 4294967295 / 4 =
// 1073741823, rounded down; with the binary set the length is taken as it is. The type number
// alone does not settle the code: a string field becomes STRING, BINARY, ENUM or SET by flags and
// character set, and YEAR stays a signed SMALLINT despite its unsigned flag.
TEST(MySQLColumns, FieldsMapToDataTypeCodes) {
  const Case cases[] = {
      {"TINYINT", MYSQL_TYPE_TINY, NUM_FLAG, binary, 4, DataType::TINYINT, 4},
      {"TINYINT UNSIGNED", MYSQL_TYPE_TINY, NUM_FLAG | UNSIGNED_FLAG, binary, 3, DataType::UTINYINT, 3},
      {"SMALLINT UNSIGNED", MYSQL_TYPE_SHORT, UNSIGNED_FLAG, binary, 5, DataType::USMALLINT, 5},
      {"MEDIUMINT", MYSQL_TYPE_INT24, 0, binary, 9, DataType::INT, 9},
      {"INT UNSIGNED", MYSQL_TYPE_LONG, UNSIGNED_FLAG, binary, 10, DataType::UINT, 10},
      {"BIGINT", MYSQL_TYPE_LONGLONG, 0, binary, 20, DataType::BIGINT, 20},
      {"BIGINT UNSIGNED", MYSQL_TYPE_LONGLONG, UNSIGNED_FLAG, binary, 20, DataType::UBIGINT, 20},
      {"YEAR", MYSQL_TYPE_YEAR, UNSIGNED_FLAG | ZEROFILL_FLAG, binary, 4, DataType::SMALLINT, 4},
      {"DECIMAL(12,2)", MYSQL_TYPE_NEWDECIMAL, 0, binary, 14, DataType::DECIMAL, 14},
      {"FLOAT", MYSQL_TYPE_FLOAT, 0, binary, 12, DataType::FLOAT, 12},
      {"DOUBLE", MYSQL_TYPE_DOUBLE, 0, binary, 22, DataType::DOUBLE, 22},
      {"BIT(10)", MYSQL_TYPE_BIT, UNSIGNED_FLAG, binary, 10, DataType::BIT, 10},
      {"DATE", MYSQL_TYPE_DATE, BINARY_FLAG, binary, 10, DataType::DATE, 10},
      {"TIME(6)", MYSQL_TYPE_TIME, BINARY_FLAG, binary, 17, DataType::TIME, 17},
      {"DATETIME(6)", MYSQL_TYPE_DATETIME, BINARY_FLAG, binary, 26, DataType::DATETIME, 26},
      {"TIMESTAMP", MYSQL_TYPE_TIMESTAMP, BINARY_FLAG, binary, 19, DataType::TIMESTAMP, 19},
      {"CHAR(3)", MYSQL_TYPE_STRING, 0, utf8mb4, 12, DataType::STRING, 3},
      {"VARCHAR(32)", MYSQL_TYPE_VAR_STRING, 0, utf8mb4, 128, DataType::STRING, 32},
      {"VARCHAR(32) of MySQL 8", MYSQL_TYPE_VAR_STRING, 0, utf8mb4_0900, 128, DataType::STRING, 32},
      {"VARCHAR(10) latin1", MYSQL_TYPE_VAR_STRING, 0, latin1, 10, DataType::STRING, 10},
      {"TEXT", MYSQL_TYPE_BLOB, BLOB_FLAG, utf8mb4, 262140, DataType::STRING, 65535},
      {"LONGTEXT", MYSQL_TYPE_BLOB, BLOB_FLAG, utf8mb4, 4294967295, DataType::STRING, 1073741823},
      {"BINARY(3)", MYSQL_TYPE_STRING, BINARY_FLAG, binary, 3, DataType::BINARY, 3},
      {"VARBINARY(8)", MYSQL_TYPE_VAR_STRING, BINARY_FLAG, binary, 8, DataType::BINARY, 8},
      {"BLOB", MYSQL_TYPE_BLOB, BLOB_FLAG | BINARY_FLAG, binary, 65535, DataType::LARGE_BINARY, 65535},
      {"ENUM", MYSQL_TYPE_STRING, ENUM_FLAG, utf8mb4, 20, DataType::ENUM, 5},
      {"SET", MYSQL_TYPE_STRING, SET_FLAG, utf8mb4, 20, DataType::SET, 5},
      {"ENUM as its own type", MYSQL_TYPE_ENUM, 0, utf8mb4, 20, DataType::ENUM, 5},
      {"JSON of MySQL 8", MYSQL_TYPE_JSON, BLOB_FLAG | BINARY_FLAG, binary, 4294967295, DataType::JSON, 4294967295},
      {"GEOMETRY", MYSQL_TYPE_GEOMETRY, BLOB_FLAG | BINARY_FLAG, binary, 4294967295, DataType::GEOMETRY, 4294967295},
      {"VECTOR of a newer server", 242, BINARY_FLAG, binary, 16, DataType::VECTOR, 16},
      {"NULL", MYSQL_TYPE_NULL, BINARY_FLAG, binary, 0, DataType::NULL_TYPE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed first, so the members not set below, such as the table names and decimals, reach the
    // conversion as null or 0.
    MYSQL_FIELD field{};
    // The struct member is a pointer to non-const char, hence the cast; the literal behind it must
    // only be read.
    field.name = const_cast<char*>("c");
    field.name_length = 1;
    field.type = static_cast<enum_field_types>(c.type);
    field.flags = c.flags;
    field.charsetnr = c.charset;
    field.length = c.length;
    auto column = column_from_field(field);
    EXPECT_EQ(column->get_name(), "c");
    EXPECT_EQ(column->get_data_type(), c.code);
    EXPECT_EQ(column->get_data_size(), c.size);
  }
}

}  // namespace
}  // namespace mysql_columns_test
