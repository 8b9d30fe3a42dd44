/*
 * Runs the MySQL provider against a real server: opening, scripts, transactions, streaming, type
 * mapping, escaping and use from another thread. The fixture gives each test an account and a
 * database, plus sql() for work outside the provider's own connection. Results are read back as
 * scalars, affected counts, whole table models or a streaming reader, and a live reader blocks
 * other statements on its connection until it ends, is closed or is dropped. Errors are checked by
 * their code through error_code.
 */
#include "qandro/supports/mysql_provider.hpp"

#include <cstdio>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "marnel/data/iinteger.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/setting/server.hpp"
#include "qandro/contracts/script_error.hpp"
#include "tests/support/server_fixture.hpp"
#include "vossa/supports/database/connection_string.hpp"

namespace mysql_provider_server_test {
namespace {

using namespace orvandel::model::data;
using orvandel::model::setting::Server;
using orvandel::providers::contracts::IDataReader;
using orvandel::providers::contracts::ScriptError;
using orvandel::providers::contracts::StatementResult;
using orvandel::providers::supports::MySQLProvider;
using orvandel::vossa::supports::database::ConnectionString;

class MySQLProviderTest : public orvandel::tests::ServerTest {
protected:
  // The password is a parameter so that a test can try a wrong one; the rest comes from the
  // fixture's account and its database.
  std::shared_ptr<Server> profile(const std::string& password) const {
    auto server = Server::create();
    server->set_driver("mysql");
    server->set_host(account().host);
    server->set_port(static_cast<std::uint16_t>(account().port));
    server->set_username(account().user);
    server->set_password(password);
    server->set_initial(database());
    return server;
  }

  std::shared_ptr<MySQLProvider> open(const std::string& password) const {
    auto provider = MySQLProvider::create();
    auto server = profile(password);
    provider->open(*server, ConnectionString::build_mysql(*server));
    return provider;
  }

  std::shared_ptr<MySQLProvider> open() const { return open(account().password); }
};

// Takes column before row, as get_text_at does. A NULL cell gives a marker, so that it cannot be
// mistaken for an empty text.
std::string text(const Glib::RefPtr<TableModel>& model, std::size_t column, guint row) {
  auto cell = model->get_text_at(column, row);
  return cell ? std::string(*cell) : "<null>";
}

// Reads the memory the process holds in RAM from the VmRSS line of the Linux status file.
// substr(6) skips the label, and stol skips the blanks and stops before the unit, so "VmRSS:
// 5120 kB" gives 5120. Without such a line the result is 0.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Runs the call, expects a Glib::Error from it and returns its code, copying the text out when a
// message pointer is given. The domain and a non-empty text are checked along the way. When
// nothing is thrown the test is marked failed and 0 is returned, so the caller's comparison with a
// code fails too.
int error_code(const std::function<void()>& call, std::string* message = nullptr) {
  try {
    call();
  } catch (const Glib::Error& error) {
    EXPECT_EQ(error.domain(), g_quark_from_static_string("default"));
    EXPECT_STRNE(error.what(), "");
    if (message) *message = error.what();
    return error.code();
  }
  ADD_FAILURE() << "no error";
  return 0;
}

TEST_F(MySQLProviderTest, OpensWithABuiltConnectionText) {
  auto provider = open();
  EXPECT_TRUE(provider->get_is_opened());
  EXPECT_EQ(provider->execute_scalar("SELECT DATABASE()")->to_string(), database());
  EXPECT_EQ(provider->execute_scalar("SELECT @@character_set_client")->to_string(), "utf8mb4");
  // INTERACTIVE=1: the session takes the interactive time-out.
  EXPECT_EQ(provider->execute_scalar("SELECT @@session.wait_timeout = @@global.interactive_timeout")->to_string(), "1");
  provider->close();
  EXPECT_FALSE(provider->get_is_opened());
  // A second close must pass without an error; a statement after it fails instead of opening the
  // connection again.
  provider->close();
  EXPECT_EQ(error_code([&] { provider->execute_affect("DO 1"); }), 2006);
}

TEST_F(MySQLProviderTest, AWrongPasswordFailsWithTheServersError) {
  auto provider = MySQLProvider::create();
  auto server = profile("not the password");
  std::string message;
  EXPECT_EQ(error_code([&] { provider->open(*server, ConnectionString::build_mysql(*server)); }, &message), 1045);
  EXPECT_NE(message.find("Access denied"), std::string::npos) << message;
  EXPECT_EQ(message.find("not the password"), std::string::npos);
  EXPECT_FALSE(provider->get_is_opened());
}

TEST_F(MySQLProviderTest, AScriptGivesOneResultPerStatement) {
  auto provider = open();
  // A result is a variant: a table model for a statement with rows, a value with the affected
  // count for one without, so index 1 holds an integer 0 for DO.
  auto results = provider->execute_statements("SELECT 1; DO 1; SELECT 'a' AS letter");
  ASSERT_EQ(results.size(), 3u);
  auto first = std::get<Glib::RefPtr<TableModel>>(results[0]);
  EXPECT_EQ(text(first, 0, 0), "1");
  auto count = std::dynamic_pointer_cast<IInteger>(std::get<ValuePtr>(results[1]));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->to_integer(), 0);
  auto third = std::get<Glib::RefPtr<TableModel>>(results[2]);
  EXPECT_EQ(third->get_columns()[0]->get_name(), "letter");
  EXPECT_EQ(text(third, 0, 0), "a");

  // A closing ";" makes no statement of its own.
  EXPECT_EQ(provider->execute_statements("DO 1;").size(), 1u);

  // Several statements in one text are refused outside a script.
  EXPECT_EQ(error_code([&] { provider->execute_affect("DO 1; DO 2"); }), 1064);
}

TEST_F(MySQLProviderTest, AFailingStatementStopsTheScriptAndLeavesTheConnectionUsable) {
  auto provider = open();
  provider->execute_affect("CREATE TABLE t (id INT PRIMARY KEY)");
  try {
    // Statement 3 names a missing table. The two before it have taken effect and their results
    // travel in the error; the fourth is not run, which the count of 2 rather than 3 below
    // confirms.
    provider->execute_statements(
        "INSERT INTO t VALUES (1), (2); SELECT id FROM t ORDER BY id; INSERT INTO missing VALUES (3); INSERT INTO t "
        "VALUES (4)");
    FAIL() << "the script ran through";
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.code(), 1146);
    // Statements count from 1, and the same number leads the error text.
    EXPECT_EQ(error.get_statement(), 3);
    EXPECT_EQ(std::string(error.what()).rfind("Statement 3: ", 0), 0u) << error.what();
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
    ASSERT_EQ(error.get_results().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<IInteger>(std::get<ValuePtr>(error.get_results()[0]))->to_integer(), 2);
    EXPECT_EQ(std::get<Glib::RefPtr<TableModel>>(error.get_results()[1])->get_n_rows(), 2u);
  }
  EXPECT_EQ(provider->execute_scalar("SELECT COUNT(*) FROM t")->to_string(), "2");
  // A failing first statement, and a script that fails while its rows stream in.
  EXPECT_EQ(error_code([&] { provider->execute_statements("SELEKT 1; SELECT 2"); }), 1064);
  EXPECT_EQ(error_code([&] { provider->execute_statements("SELECT 1; SELECT * FROM missing"); }), 1146);
  EXPECT_EQ(provider->execute_model("SELECT 5")->get_text_at(0, 0), "5");
}

TEST_F(MySQLProviderTest, TransactionsAreSeenFromASecondConnection) {
  auto provider = open();
  // InnoDB is named outright because the test needs an engine with transactions; in one without
  // them the rows would be visible at once.
  provider->execute_affect("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  // sql runs on another connection, so it sees only what provider has committed. Its answer is
  // plain text with a line end.
  auto others_count = [&] { return sql("SELECT COUNT(*) FROM t"); };

  EXPECT_EQ(provider->transaction(), 1);
  EXPECT_EQ(provider->execute_affect("INSERT INTO t VALUES (1), (2)"), 2);
  EXPECT_EQ(others_count(), "0\n");
  provider->commit();
  EXPECT_EQ(others_count(), "2\n");

  provider->transaction();
  provider->execute_affect("DELETE FROM t");
  provider->rollback();
  EXPECT_EQ(others_count(), "2\n");
  EXPECT_EQ(provider->execute_scalar("SELECT COUNT(*) FROM t")->to_string(), "2");
}

TEST_F(MySQLProviderTest, TheDataReaderStreamsALargeTableInConstantMemory) {
  // About 40 MB of rows.
  sql("CREATE TABLE big (id INT PRIMARY KEY, body VARCHAR(400)) ENGINE=InnoDB;"
      "INSERT INTO big SELECT seq, REPEAT(CHAR(65 + seq % 26), 400) FROM seq_1_to_100000");
  auto provider = open();
  auto reader = provider->execute_reader("SELECT id, body FROM big ORDER BY id");
  ASSERT_EQ(reader->get_field_count(), 2);
  EXPECT_EQ(reader->get_name(1), "body");
  EXPECT_EQ(reader->get_data_type(0), DataType::INT);
  // With two fields the last index is 1, so 2 is refused. The next check asks for a value before
  // the first read has moved to a row, which is refused as well.
  EXPECT_EQ(error_code([&] { reader->get_name(2); }), 2034);
  EXPECT_EQ(error_code([&] { reader->get_value(0); }), 2051);
  // Nothing else runs on the connection while rows stream in.
  EXPECT_EQ(error_code([&] { provider->execute_affect("DO 1"); }), 2014);

  // Measured once the reader is open, so only growth during the loop counts. 100000 rows of 400
  // characters come to 40 MB; a reader that kept them would pass the 16 MB limit below.
  long before = resident_kib(), highest = before;
  int rows = 0;
  while (reader->read()) {
    ++rows;
    if (rows % 5000 == 0) highest = std::max(highest, resident_kib());
    // Spot check of a row in mid-stream: 77 % 26 is 25, so the body is 400 times 'Z', as REPEAT
    // built it on the server.
    if (rows == 77) {
      EXPECT_EQ(reader->get_value(0)->to_string(), "77");
      EXPECT_EQ(reader->get_text(1), std::string(400, char('A' + 77 % 26)));
    }
  }
  EXPECT_EQ(rows, 100000);
  EXPECT_LT(highest - before, 16 * 1024) << "kB held while reading";
  // Reading past the last row closes the reader by itself, and one more read just returns false.
  EXPECT_TRUE(reader->get_is_closed());
  EXPECT_FALSE(reader->read());

  // A reader closed early frees the connection.
  reader = provider->execute_reader("SELECT id FROM big");
  ASSERT_TRUE(reader->read());
  reader->close();
  EXPECT_EQ(provider->execute_scalar("SELECT COUNT(*) FROM big")->to_string(), "100000");
  // So does one that is dropped; one whose provider closes under it fails its next read (the rows
  // did not end, they were cut off).
  provider->execute_reader("SELECT id FROM big")->read();
  EXPECT_EQ(provider->execute_scalar("SELECT 1")->to_string(), "1");
  reader = provider->execute_reader("SELECT id FROM big");
  provider->close();
  EXPECT_EQ(error_code([&] { reader->read(); }), 2013);
  EXPECT_TRUE(reader->get_is_closed());
}

TEST_F(MySQLProviderTest, EveryColumnTypeReadsBackWithItsCodeAndExactText) {
  // The raw string passes backslashes through, so 'a\0b' reaches the server as an SQL escape and
  // is stored as the bytes 61 00 62. The first row holds limits such as the smallest and largest
  // integers; the second takes the default NULL in every column.
  sql(R"(CREATE TABLE every (
        c_tinyint TINYINT, c_utinyint TINYINT UNSIGNED, c_smallint SMALLINT, c_usmallint SMALLINT UNSIGNED,
        c_mediumint MEDIUMINT, c_umediumint MEDIUMINT UNSIGNED, c_int INT, c_uint INT UNSIGNED,
        c_bigint BIGINT, c_ubigint BIGINT UNSIGNED, c_decimal DECIMAL(65,30), c_float FLOAT, c_double DOUBLE,
        c_bit BIT(10), c_date DATE, c_time TIME(6), c_datetime DATETIME(6), c_timestamp TIMESTAMP NULL,
        c_year YEAR, c_char CHAR(3), c_varchar VARCHAR(32), c_tinytext TINYTEXT, c_text TEXT,
        c_mediumtext MEDIUMTEXT, c_longtext LONGTEXT, c_binary BINARY(3), c_varbinary VARBINARY(8),
        c_tinyblob TINYBLOB, c_blob BLOB, c_mediumblob MEDIUMBLOB, c_longblob LONGBLOB,
        c_enum ENUM('small','large'), c_set SET('a','b','c'), c_json JSON, c_geometry GEOMETRY)
      DEFAULT CHARSET=utf8mb4;
    INSERT INTO every VALUES (-128, 255, -32768, 65535, -8388608, 16777215, -2147483648, 4294967295,
        -9223372036854775808, 18446744073709551615,
        '-99999999999999999999999999999999999.999999999999999999999999999999', 0.1, 1.7976931348623157e308,
        b'1000000001', '2024-02-29', '-838:59:59.000001', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07',
        2155, 'abc', 'Grüße, 世界', 'tiny', 'text', 'medium', 'long', 'a\0b', x'00FF10', 'tb', x'CAFE', 'mb', 'lb',
        'large', 'a,c', '{"k": [1, 2.5, "x"]}', ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 0))'));
    INSERT INTO every () VALUES ();)");
  auto provider = open();
  auto model = provider->execute_model("SELECT * FROM every");
  ASSERT_EQ(model->get_n_rows(), 2u);
  EXPECT_EQ(model->get_schema(), database());
  EXPECT_EQ(model->get_entity(), "every");
  EXPECT_EQ(model->get_statements(), "SELECT * FROM every");

  struct Expected {
    const char* column;
    DataType type;
    std::string text;  // to_string() of the value
  };
  // Listed in the order of CREATE TABLE, because the loop pairs entry and column by index. Binary
  // values print as hex digits, but BIT prints as a number: b'1000000001' is 512 + 1 = 513.
  const Expected expected[] = {
      {"c_tinyint", DataType::TINYINT, "-128"},
      {"c_utinyint", DataType::UTINYINT, "255"},
      {"c_smallint", DataType::SMALLINT, "-32768"},
      {"c_usmallint", DataType::USMALLINT, "65535"},
      {"c_mediumint", DataType::INT, "-8388608"},
      {"c_umediumint", DataType::UINT, "16777215"},
      {"c_int", DataType::INT, "-2147483648"},
      {"c_uint", DataType::UINT, "4294967295"},
      {"c_bigint", DataType::BIGINT, "-9223372036854775808"},
      {"c_ubigint", DataType::UBIGINT, "18446744073709551615"},
      {"c_decimal", DataType::DECIMAL, "-99999999999999999999999999999999999.999999999999999999999999999999"},
      {"c_float", DataType::FLOAT, "0.1"},
      {"c_double", DataType::DOUBLE, "1.7976931348623157e308"},
      {"c_bit", DataType::BIT, "513"},
      {"c_date", DataType::DATE, "2024-02-29"},
      {"c_time", DataType::TIME, "-838:59:59.000001"},
      {"c_datetime", DataType::DATETIME, "9999-12-31 23:59:59.999999"},
      {"c_timestamp", DataType::TIMESTAMP, "2038-01-19 03:14:07"},
      {"c_year", DataType::SMALLINT, "2155"},
      {"c_char", DataType::STRING, "abc"},
      {"c_varchar", DataType::STRING, "Grüße, 世界"},
      {"c_tinytext", DataType::STRING, "tiny"},
      {"c_text", DataType::STRING, "text"},
      {"c_mediumtext", DataType::STRING, "medium"},
      {"c_longtext", DataType::STRING, "long"},
      {"c_binary", DataType::BINARY, "610062"},
      {"c_varbinary", DataType::BINARY, "00FF10"},
      {"c_tinyblob", DataType::LARGE_BINARY, "7462"},
      {"c_blob", DataType::LARGE_BINARY, "CAFE"},
      {"c_mediumblob", DataType::LARGE_BINARY, "6D62"},
      {"c_longblob", DataType::LARGE_BINARY, "6C62"},
      {"c_enum", DataType::ENUM, "large"},
      {"c_set", DataType::SET, "a,c"},
      {"c_json", DataType::JSON, "{\"k\": [1, 2.5, \"x\"]}"},
      {"c_geometry", DataType::GEOMETRY, "POLYGON((0 0,10 0,10 10,0 0))"},
  };
  ASSERT_EQ(model->get_n_columns(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    SCOPED_TRACE(e.column);
    const auto& column = model->get_columns()[i];
    EXPECT_EQ(column->get_name(), e.column);
    EXPECT_EQ(column->get_data_type(), e.type);
    auto value = model->get_value_at(i, 0);
    EXPECT_EQ(value->get_data_type(), e.type);
    EXPECT_EQ(value->to_string(), e.text);
    // The second row holds only NULLs.
    EXPECT_TRUE(model->get_value_at(i, 1)->get_is_null());
    EXPECT_FALSE(model->get_text_at(i, 1));
  }
  // 513 is 0x0201, so the high byte 02 comes first.
  EXPECT_EQ(model->get_text_at(13, 0), std::string("\x02\x01", 2));  // BIT comes as bytes
  EXPECT_EQ(model->get_columns()[20]->get_data_size(), 32);          // characters, not bytes
  EXPECT_EQ(model->get_columns()[10]->get_scale(), 30);
  EXPECT_TRUE(model->get_columns()[9]->has_flag(COLUMN_UNSIGNED));

  // Expressions: no source table, NULL-only and double columns.
  auto expressions =
      provider->execute_model("SELECT NULL AS n, 1e300 * 10 AS big, 1/3 AS third, CAST(1 AS DECIMAL(3,2)) d");
  EXPECT_EQ(expressions->get_entity(), "");
  EXPECT_EQ(expressions->get_columns()[0]->get_data_type(), DataType::NULL_TYPE);
  EXPECT_EQ(text(expressions, 1, 0), "1e301");
  // MySQL divides integers as decimals with four extra digits by default, so 1/3 arrives as 0.3333
  // and not as a double.
  EXPECT_EQ(text(expressions, 2, 0), "0.3333");
  EXPECT_EQ(text(expressions, 3, 0), "1.00");

  // Each column names the table column it holds; a table read twice is two tables.
  auto aliased = provider->execute_model("SELECT c_int AS c_char, c_char AS c_int FROM every AS e");
  EXPECT_EQ(aliased->get_entity(), "every");
  EXPECT_EQ(aliased->get_columns()[0]->get_original_name(), "c_int");
  EXPECT_EQ(aliased->get_columns()[1]->get_original_name(), "c_char");
  EXPECT_EQ(aliased->get_columns()[1]->get_table(), "every");
  EXPECT_EQ(aliased->get_columns()[1]->get_table_alias(), "e");
  EXPECT_EQ(aliased->get_columns()[1]->get_database(), database());
  // Both sides are the table every, yet as a and b they are two sources, so the model names no
  // single entity.
  auto twice = provider->execute_model("SELECT a.c_int, b.c_char FROM every a JOIN every b ON b.c_int = a.c_int");
  EXPECT_EQ(twice->get_entity(), "");
}

TEST_F(MySQLProviderTest, ScalarsAffectedRowsAndEscaping) {
  auto provider = open();
  provider->execute_affect("CREATE TABLE t (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(64))");
  EXPECT_EQ(provider->execute_affect("INSERT INTO t (name) VALUES ('a'), ('b'), ('c')"), 3);
  EXPECT_EQ(provider->execute_affect("SELECT * FROM t"), 3);
  // Without a result set the scalar is the affected count, here for ids 2 and 3. In the line
  // above, a SELECT counts the rows it returns.
  EXPECT_EQ(provider->execute_scalar("UPDATE t SET name = 'x' WHERE id > 1")->to_string(), "2");
  auto none = provider->execute_scalar("SELECT name FROM t WHERE id = 99");
  // No row gives a NULL value object, not a null pointer, and it keeps the type of the column.
  EXPECT_TRUE(none->get_is_null());
  EXPECT_EQ(none->get_data_type(), DataType::STRING);
  auto empty = provider->execute_model("UPDATE t SET name = 'y' WHERE id = 99");
  EXPECT_EQ(empty->get_n_columns(), 0u);
  EXPECT_EQ(empty->get_n_rows(), 0u);

  // The zero byte is appended as its own one-character string, because a literal would end there
  // when turned into a string.
  const std::string hostile = std::string("it's \\ \"q\"\n\r\x1a end") + std::string(1, '\0') + "'; DROP TABLE t; --";
  provider->execute_affect("INSERT INTO t (name) VALUES ('" + provider->escape_string(hostile) + "')");
  EXPECT_EQ(provider->execute_scalar("SELECT name FROM t ORDER BY id DESC LIMIT 1")->to_string(), hostile);
  // Three rows from before plus this one: the table is still there, and the DROP inside the text
  // was only data.
  EXPECT_EQ(provider->execute_scalar("SELECT COUNT(*) FROM t")->to_string(), "4");
}

// A text escaped for a session comes back byte for byte in every character set and mode: a
// double-byte character whose second byte is a backslash stays whole, next to quotes and escapes.
TEST_F(MySQLProviderTest, EscapedTextsRoundTripInEveryCharacterSetAndMode) {
  // A character set for the connection and a text in its own bytes; 83 5C and 81 5C are two-byte
  // characters that end in the backslash byte.
  struct Case {
    const char* charset;
    std::string text;
  };
  const Case cases[] = {
      {"utf8mb4", "Zürich ☃ 'q' \\ \"d\"\n\r\x1a end"},
      {"sjis", "\x83\x5C' \x83\x5C\\ a\x83\x5C"},
      {"gbk", "\x81\x5C'\x81\x5C\\\x81\x5C"},
  };
  for (const auto& c : cases)
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
      SCOPED_TRACE(std::string(c.charset) + " " + mode);
      auto server = profile(account().password);
      std::string text = ConnectionString::build_mysql(*server);
      const auto at = text.find("CHARSET=utf8mb4;");
      ASSERT_NE(at, std::string::npos) << text;
      // 16 is the length of "CHARSET=utf8mb4;", so exactly that entry is swapped. The check above
      // is needed because replace throws for npos.
      text.replace(at, 16, std::string("CHARSET=") + c.charset + ";");
      auto provider = MySQLProvider::create();
      provider->open(*server, text);
      provider->execute_affect(std::string("SET SESSION sql_mode = '") + mode + "'");
      // HEX brings the bytes back as plain digits, so no conversion of the result can hide a
      // difference.
      const auto got = provider->execute_scalar("SELECT HEX('" + provider->escape_string(c.text) + "')");
      std::string expected;
      // unsigned char keeps bytes from 80 up from being sign-extended, so 83 prints as two digits
      // and fits the buffer with its ending zero.
      for (unsigned char b : c.text) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        expected += digits;
      }
      EXPECT_EQ(got->to_string(), expected);
      // Appended after a text of its own, the escaping is the same.
      std::string appended = "\x83";
      // appended already ends in 83, a lead byte in sjis. Escaping must start fresh with the new
      // text and not pair that byte with its first one.
      provider->append_escaped(appended, c.text);
      EXPECT_EQ(appended, "\x83" + provider->escape_string(c.text));
      provider->close();
    }
}

TEST_F(MySQLProviderTest, WorksFromAWorkerThread) {
  auto provider = open();
  Glib::RefPtr<TableModel> model;
  std::thread worker([&] { model = provider->execute_model("SELECT seq FROM seq_1_to_1000"); });
  // The provider was opened on this thread and used on the other. The join also makes model, which
  // the worker wrote, ready to be read here.
  worker.join();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->get_n_rows(), 1000u);
  EXPECT_EQ(text(model, 0, 999), "1000");
  EXPECT_EQ(provider->execute_scalar("SELECT 2")->to_string(), "2");
}

}  // namespace
}  // namespace mysql_provider_server_test
