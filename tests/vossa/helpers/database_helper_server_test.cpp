/*
 * Runs the SQL text made by DatabaseHelper on a real server and compares what the server reads
 * back with what went in. The fixture's sql() executes statements and returns their output, with
 * tabs between columns and a newline after each row. Values that could disturb this layout are
 * selected through HEX and compared with the local hex(). The last test turns the direction round
 * and holds the program's own geometry parser against the server's.
 */
#include "vossa/helpers/database_helper.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_spatial.hpp"
#include "tests/support/server_fixture.hpp"

namespace orvandel::vossa::helpers::database_helper_server_test {
namespace {

// Uppercase digits, two per byte, as the server's HEX() prints them: "it" becomes "6974". The loop
// variable must be unsigned, because a byte such as 0xFF in a signed char would give a negative
// index.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// getline drops the newlines, and the one that ends the output adds no empty entry, so the result
// has one element for each row.
std::vector<std::string> lines(const std::string& output) {
  std::vector<std::string> result;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class DatabaseHelperServer : public tests::ServerTest {};

// Texts that try to leave their literal, in both session modes: the server must read back exactly
// the bytes that went in.
TEST_F(DatabaseHelperServer, StringLiteralsReadBackByteForByte) {
  const std::vector<std::string> texts = {
      "plain",
      "it's",
      "'",
      "''",
      "\\",
      "\\'",
      "a\\b",
      "say \"hi\"",
      "cr\rlf\n",
      "ctrl-z\x1a",
      "żółw ✓",
      "x'; DROP TABLE t; -- ",
      "\\'; SELECT 1; -- ",
      std::string("nul\0end", 7),
  };
  for (bool no_backslash_escapes : {false, true}) {
    SCOPED_TRACE(no_backslash_escapes ? "NO_BACKSLASH_ESCAPES" : "default mode");
    // The mode is set by the first statement of the same batch, so it applies to the SELECTs after
    // it. SET prints no row, which keeps the output lines in step with the expected list.
    std::string statements = no_backslash_escapes ? "SET SESSION sql_mode='NO_BACKSLASH_ESCAPES';\n" : "";
    std::vector<std::string> expected;
    for (const auto& text : texts) {
      // A bare NUL cannot travel in the client's command line.
      if (no_backslash_escapes && text.find('\0') != std::string::npos) continue;
      // HEX keeps each result on one line even for texts with line breaks, so the rows can be
      // compared one by one.
      statements += "SELECT HEX(" + DatabaseHelper::quote_string(text, no_backslash_escapes) + ");\n";
      expected.push_back(hex(text));
    }
    EXPECT_EQ(lines(sql(statements)), expected);
  }
}

TEST_F(DatabaseHelperServer, StatementsWithAwkwardNames) {
  // In this hand-written statement the backtick in the name is doubled; the helper calls below get
  // the raw name "we`ird" and have to quote it themselves.
  sql("CREATE TABLE `we``ird` (`id` INT PRIMARY KEY, `col umn` VARCHAR(50), `n` DOUBLE)");
  const std::string text = "o'neil \\ \"x\"";
  sql(DatabaseHelper::build_sql_insert(database(), "we`ird", {"id", "col umn", "n"},
                                       {"1", DatabaseHelper::quote_string(text), "2.5e1"}));
  sql(DatabaseHelper::build_sql_insert(database(), "we`ird", {"id", "col umn"}, {"2", "'other'"}));
  // The text with quotes and a backslash serves as the condition here. Only row 1 matches it, so n
  // turns from 25 into -1 there and stays NULL in row 2, where it was not inserted.
  sql(DatabaseHelper::build_sql_update(database(), "we`ird", {"n"}, {"-1"}, {"col umn"},
                                       {DatabaseHelper::quote_string(text)}));
  EXPECT_EQ(sql("SELECT id, HEX(`col umn`), n FROM `we``ird` ORDER BY id"),
            "1\t" + hex(text) + "\t-1\n2\t" + hex("other") + "\tNULL\n");
  sql(DatabaseHelper::build_sql_delete(database(), "we`ird", {"id"}, {"2"}));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM `we``ird`"), "1\n");
}

TEST_F(DatabaseHelperServer, TypedValuesReadBackAsTheyWere) {
  using model::data::DataType;
  using model::data::ivalue_factory;
  struct Column {
    const char* name;
    const char* definition;
    DataType type;
    model::data::ValuePtr value;
    const char* read_as;  // SQL that shows the stored value
    std::string shown;
  };
  // The explicit length of 5 is needed because the first byte is NUL, at which a plain C string
  // would end.
  const std::string bytes("\0\x01'\\\xff", 5);
  // The values sit at the edges of their types: the lowest INT, the highest BIGINT UNSIGNED, and a
  // DECIMAL of 29 digits, more than a double can hold, so a detour through floating point would
  // show.
  const std::vector<Column> columns = {
      {"b", "TINYINT(1)", DataType::BOOLEAN, ivalue_factory(DataType::BOOLEAN, "true"), "b", "1"},
      {"i", "INT", DataType::INT, ivalue_factory(DataType::INT, "-2147483648"), "i", "-2147483648"},
      {"u", "BIGINT UNSIGNED", DataType::UBIGINT, ivalue_factory(DataType::UBIGINT, "18446744073709551615"), "u",
       "18446744073709551615"},
      {"d", "DECIMAL(40,9)", DataType::DECIMAL, ivalue_factory(DataType::DECIMAL, "-12345678901234567890.123456789"),
       "d", "-12345678901234567890.123456789"},
      {"f", "DOUBLE", DataType::DOUBLE, ivalue_factory(DataType::DOUBLE, "1.5e-300"), "f", "1.5e-300"},
      {"s", "VARCHAR(50)", DataType::STRING, ivalue_factory(DataType::STRING, "it's \\ \"q\" żółw"), "HEX(s)",
       hex("it's \\ \"q\" żółw")},
      {"t", "DATETIME(6)", DataType::DATETIME, ivalue_factory(DataType::DATETIME, "2024-03-09 07:05:03.250000"), "t",
       "2024-03-09 07:05:03.250000"},
      {"bl", "BLOB", DataType::LARGE_BINARY, model::data::ValueBinary::create(bytes), "HEX(bl)", hex(bytes)},
      {"n", "VARCHAR(5)", DataType::STRING, model::data::ValueNull::create(DataType::STRING), "n IS NULL", "1"},
  };
  std::string create = "CREATE TABLE v (";
  std::vector<std::string> names, literals;
  std::string select = "SELECT ";
  std::string expected;
  for (const auto& c : columns) {
    create += std::string(names.empty() ? "" : ", ") + "`" + c.name + "` " + c.definition;
    select += std::string(names.empty() ? "" : ", ") + c.read_as;
    expected += std::string(names.empty() ? "" : "\t") + c.shown;
    // Has to come after the three lines above, which take an empty list of names as the sign that
    // this is the first column and needs no separator.
    names.push_back(c.name);
    literals.push_back(DatabaseHelper::format_sql_value(c.type, *c.value));
  }
  sql(create + ")");
  sql(DatabaseHelper::build_sql_insert(database(), "v", names, literals));
  EXPECT_EQ(sql(select + " FROM v"), expected + "\n");
}

TEST_F(DatabaseHelperServer, AccountNamesAreAccepted) {
  const std::string account = DatabaseHelper::make_fullname_mysql("ot o'neil@example.org@local%");
  // Accounts belong to the server and not to the test database, so one left by an interrupted run
  // is dropped first, and this one is dropped again at the end.
  sql("DROP USER IF EXISTS " + account + "; CREATE USER " + account + ";");
  EXPECT_EQ(sql("SELECT User, Host FROM mysql.user WHERE User LIKE 'ot o%'"), "ot o'neil@example.org\tlocal%\n");
  sql("DROP USER " + account + ";");
}

// Geometry text is read into the bytes the server's ST_GeomFromText stores for it, and refused
// exactly where the server answers NULL, for every geometry type; so a value typed or imported is
// stored as the server would read it, never as a silent NULL.
TEST_F(DatabaseHelperServer, GeometryTextIsReadAsTheServerReadsIt) {
  // A point wrapped in 200 collections. It stands last in the list below, among the texts that the
  // server answers with NULL.
  std::string nested = "POINT(1 1)";
  for (int i = 0; i < 200; ++i) nested = "GEOMETRYCOLLECTION(" + nested + ")";
  const std::vector<std::string> texts = {
      "POINT(1 2)", "point ( -1.5e3 -.5 )", "POINT(+1 2.)", "POINT(1 .5)", "POINT(1 00.5)", "POINT(1 -0)",
      "POINT(1e-400 1)", "LINESTRING(0 0,1 1,2 0)", "LINESTRING(1 1)", "POLYGON((0 0,10 0,10 10,0 0))",
      "POLYGON((0 0,1 0,1 1,0 0),(0.1 0.1,0.2 0.1,0.1 0.1))", "POLYGON((0 0))", "MULTIPOINT(1 1, 2 2)",
      "MULTILINESTRING((0 0,1 1),(2 2,3 3))", "MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))",
      "GEOMETRYCOLLECTION(POINT(1 1),LINESTRING(0 0,1 1),MULTIPOINT(1 1))", "GEOMETRYCOLLECTION EMPTY",
      "GEOMETRYCOLLECTION()",
      // The server answers each of these with NULL.
      "", "POINT EMPTY", "POINT(1)", "POINT(1 2 3)", "POINT(1,2)", "POINT(0x10 2)", "POINT(nan 2)", "POINT(1e400 2)",
      "POINT(. 2)", "POINT(1.5e 2)", "POINT(1 2", "PIONT(1 2)", "LINESTRING()", "LINESTRING EMPTY",
      "LINESTRING(1 1,2 2,)", "POLYGON((0 0,1 0,1 1))", "POLYGON((0 0,1 0,1 1,0 1))", "POLYGON(())",
      "MULTIPOINT((1 1),(2 2))", "MULTIPOINT EMPTY", "MULTIPOLYGON(((0 0,1 0,1 1,0 1)))",
      "GEOMETRYCOLLECTION(POINT(1 1),)", "GEOMETRYCOLLECTION(GEOMETRYCOLLECTION(POINT(1 1)))", nested};
  // IFNULL turns a refusal into the word NULL, so each text yields exactly one line, and index i
  // means the same text in both lists. The spatial reference 4326 is part of the stored bytes, so
  // parse() is given the same number.
  std::string statements;
  for (const auto& text : texts)
    statements += "SELECT IFNULL(HEX(ST_GeomFromText(" + DatabaseHelper::quote_string(text) + ", 4326)), 'NULL');\n";
  const auto server = lines(sql(statements));
  // Must stop the test on a mismatch, because the loop below indexes the server's lines by the
  // position of the text.
  ASSERT_EQ(server.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto bytes = model::data::ValueSpatial::parse(texts[i], 4326);
    // A refused text gives no bytes and is compared as "NULL", the word the query prints. The
    // message is cut to 80 characters because of the long nested text.
    EXPECT_EQ(bytes ? hex(*bytes) : "NULL", server[i]) << texts[i].substr(0, 80);
  }
  // Where the server reads what a typo left behind, the program refuses it.
  for (const char* text : {"POINT(1 2) x", "POINT 1 2", "POINT(1 2)(3 4)"})
    EXPECT_EQ(model::data::ValueSpatial::parse(text), std::nullopt) << text;
}

}  // namespace
}  // namespace orvandel::vossa::helpers::database_helper_server_test
