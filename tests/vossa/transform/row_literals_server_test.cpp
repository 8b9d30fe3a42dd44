#include "vossa/transform/row_literals.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/contracts/database/ibuildable.hpp"

namespace row_literals_server_test {
namespace {

using orvandel::vossa::transform::RowLiterals;

class RowLiteralsServer : public orvandel::tests::TransformServerTest {};

// The literals of whole rows, read from one table and written back as one INSERT in either escaping
// mode of the session, give the same table again: numbers, bytes and points, NULL beside empty
// values, and texts with every byte the escaping touches, beside multi-byte characters.
TEST_F(RowLiteralsServer, RowsWrittenAsLiteralsLoadBackWhole) {
  sql("CREATE TABLE src (id INT PRIMARY KEY, d DECIMAL(8,2), f DOUBLE, u BIGINT UNSIGNED, b VARBINARY(16),"
      " g POINT NULL, bits BIT(3), t TEXT, dt DATETIME);"
      "INSERT INTO src VALUES"
      " (1, -12.50, 1.5e-7, 18446744073709551615, X'00275C0A0D1A22FF', POINT(1.5, -2), b'101',"
      "  'q''uo\\\\te \"d\" \\0 \\Z\\n\\r Zürich ☃', '2024-02-29 23:59:59'),"
      " (2, 0, 0, 0, X'', NULL, b'000', '', '1000-01-01 00:00:00'),"
      " (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  for (const std::string mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    auto connection = source_connection();
    connection->execute_no_query("DROP TABLE IF EXISTS dst");
    connection->execute_no_query("CREATE TABLE dst LIKE src");
    connection->execute_no_query("SET SESSION sql_mode = '" + mode + "'");
    auto reader = connection->execute_reader("SELECT * FROM src");
    std::vector<orvandel::model::data::DataType> types;
    for (int i = 0; i < reader->get_field_count(); ++i) types.push_back(reader->get_data_type(i));
    auto builder = connection->builder();
    const RowLiterals literals(types, *builder, *connection);
    std::string insert = "INSERT INTO dst VALUES ";
    for (bool first = true; reader->read(); first = false) {
      if (!first) insert += ',';
      literals.append_row(insert, reader->get_row(), ",");
    }
    EXPECT_EQ(connection->execute_no_query(insert), 3) << insert;
    EXPECT_EQ(checksum(database(), "dst"), checksum(database(), "src")) << insert;
  }
}

// A row of texts, numbers and bytes only is written in one piece: byte for byte what the literals
// value by value give, in a script and in either escaping mode of the session, for texts that need
// no escaping, ASCII ones that do, and ones with multi-byte characters beside the escaped bytes.
TEST_F(RowLiteralsServer, WholeRowsEqualTheirValuesOneByOne) {
  sql("CREATE TABLE whole (id INT, d DECIMAL(8,2), b VARBINARY(16), g POINT NULL, t TEXT, dt DATETIME);"
      "INSERT INTO whole VALUES"
      " (1, -12.50, X'00275C0A0D1A22FF', ST_GeomFromText('POINT(1.5 -2)', 4326), 'plain', '2024-02-29 23:59:59'),"
      " (2, 0, X'', NULL, 'q''uo\\\\te \"d\" \\0 \\Z\\n\\r', NULL),"
      " (3, NULL, NULL, NULL, 'Zürich ☃ it''s\\n', NULL),"
      " (NULL, NULL, NULL, NULL, '', NULL)");
  for (const bool script : {true, false}) {
    for (const std::string mode : {"", "NO_BACKSLASH_ESCAPES"}) {
      SCOPED_TRACE(std::string(script ? "script " : "session ") + mode);
      auto connection = source_connection();
      connection->execute_no_query("SET SESSION sql_mode = '" + mode + "'");
      auto reader = connection->execute_reader("SELECT * FROM whole ORDER BY id IS NULL, id");
      std::vector<orvandel::model::data::DataType> types;
      for (int i = 0; i < reader->get_field_count(); ++i) types.push_back(reader->get_data_type(i));
      auto builder = script ? connection->builder()->for_script() : connection->builder();
      const RowLiterals literals(types, *builder, *connection);
      int rows = 0;
      while (reader->read()) {
        std::string whole = "head ";
        literals.append_row(whole, reader->get_row(), ", ");
        std::string one_by_one = "head (";
        for (std::size_t i = 0; i < types.size(); ++i) {
          if (i > 0) one_by_one += ", ";
          literals.append(one_by_one, i, reader->get_text(static_cast<int>(i)));
        }
        one_by_one += ')';
        EXPECT_EQ(whole, one_by_one);
        ++rows;
      }
      EXPECT_EQ(rows, 4);
    }
  }
}

}  // namespace
}  // namespace row_literals_server_test
