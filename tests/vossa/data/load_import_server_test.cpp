// Rows that add to a table go in LOAD DATA LOCAL INFILE statements where the server allows it: what
// they store is what the INSERTs would have stored, a load that fails is sent again row by row, the
// server's warnings are told per row, and no statement can make the connection read a local file.

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/data/data_test_support.hpp"
#include "tests/vossa/data/main_log_capture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/import_target.hpp"
#include "vossa/supports/data/extractors/source_stream.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::data::extractors::load_import_server_test {
namespace {

using model::meta::MetaObject;

class LoadImportServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_main_log = std::make_unique<tests::data::MainLogCapture>();
  }

  void TearDown() override {
    m_main_log.reset();
    ServerTest::TearDown();
  }

  std::shared_ptr<model::meta::MetaTable> target(const std::string& table) {
    auto rows = m_connection->execute_as_model("SELECT * FROM `" + table + "` LIMIT 0");
    auto meta = model::meta::MetaTable::create_with_names(database(), database(), table);
    for (const auto& column : rows->get_columns())
      meta->new_column(column->get_name(), static_cast<int>(column->get_data_type()))
          ->set_data_text(MetaObject::SOURCE, column->get_name());
    return meta;
  }

  // Imports the text into the table by LOAD DATA (`load`) or by INSERTs; the count, or the error.
  std::pair<std::int64_t, std::string> import(const std::string& text, const std::string& table, bool load,
                                              bool keep_going = true) {
    auto extractor = DsvExtractor::create("csv");
    extractor->get_options() = {{"ACTION", "append"}};
    extractor->set_continue_on_error(keep_going);
    std::pair<std::int64_t, std::string> outcome{-1, ""};
    bool done = false;
    extractor->import_stream(open_text(text), ImportTarget::for_connection(m_connection, load), target(table), {},
                             [&](const auto& result) {
                               done = true;
                               try {
                                 outcome.first = result->get();
                               } catch (const Glib::Error& error) {
                                 outcome.second = error.what();
                               }
                             });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }, std::chrono::seconds(60)));
    return outcome;
  }

  int loads() const {
    int count = 0;
    for (const auto& line : m_log.messages())
      if (line.find("SQL: LOAD DATA LOCAL INFILE") != std::string::npos) ++count;
    return count;
  }

  std::string main_log() { return m_main_log->take(); }

  tests::ServerLog m_log;
  std::shared_ptr<database::mysql::MySQLConnection> m_connection;
  std::unique_ptr<tests::data::MainLogCapture> m_main_log;
};

TEST_F(LoadImportServer, LoadsStoreWhatInsertsStore) {
  sql("CREATE TABLE a (id INT PRIMARY KEY, n INT NULL, d DECIMAL(40,20) NULL, f DOUBLE NULL, t DATETIME(3) NULL, "
      "s VARCHAR(100) NULL, b VARBINARY(20) NULL, g GEOMETRY NULL, bit BIT(8) NULL) DEFAULT CHARSET=utf8mb4; "
      "CREATE TABLE i LIKE a");
  // Numbers written loosely, blanks, booleans, hexadecimal bytes and text bytes, well-known text and
  // stored geometry bytes, and texts holding tabs, line breaks, backslashes and quotes.
  const std::string text =
      "id,n,d,f,t,s,b,g,bit\n"
      "1, 7 ,1.5,1e3,2024-02-29 23:59:59.123,\"tab\there\",0x00FF0A,POINT(1 2),0x41\n"
      "2,1.5,-0.00000000000000000001,-2.5E-3, ,\"line\nbreak \\\\N \\t\",plain text,,127\n"
      "3,true,12345678901234567890.12345678901234567890,,2020-01-01,\"quote \"\" and 'single' \\\\\",,"
      "000000000101000000000000000000F03F0000000000000040,\n"
      "4,false,,,,,\"\",\"LINESTRING(0 0, 1 1)\",\n"
      "5,,0,0,,ünïcödé 😀 中文,,,\n";
  EXPECT_EQ(import(text, "a", true).first, 5);
  EXPECT_EQ(loads(), 1);
  EXPECT_EQ(import(text, "i", false).first, 5);
  EXPECT_EQ(loads(), 1);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM a JOIN i USING (id) WHERE a.n <=> i.n AND a.d <=> i.d AND a.f <=> i.f AND "
                "a.t <=> i.t AND a.s <=> i.s AND a.b <=> i.b AND ST_AsBinary(a.g) <=> ST_AsBinary(i.g) AND "
                "a.bit <=> i.bit"),
            "5\n");
  EXPECT_EQ(sql("SELECT CONCAT_WS('|', n, HEX(b), ST_AsText(g), s IS NULL) FROM a ORDER BY id"),
            "7|00FF0A|POINT(1 2)|0\n2|706C61696E2074657874|0\n1|POINT(1 2)|0\n0||LINESTRING(0 0,1 1)|1\n0\n");
}

// A load on a session a worksheet holds table locks on keeps them, whatever its completion_type.
TEST_F(LoadImportServer, ALoadKeepsTheSessionsTableLocks) {
  sql("CREATE TABLE a (id INT PRIMARY KEY, s VARCHAR(10)) ENGINE=InnoDB");
  m_connection->execute_no_query("SET completion_type = 'RELEASE'");
  m_connection->execute_no_query("LOCK TABLES a WRITE");
  EXPECT_EQ(import("id,s\n1,x\n2,y\n", "a", true).first, 2);
  EXPECT_EQ(loads(), 1);
  auto others =
      tests::run_client(account(), database(), "SET SESSION lock_wait_timeout = 1; INSERT INTO a VALUES (9, 'z')");
  EXPECT_NE(others.error.find("Lock wait timeout"), std::string::npos) << others.error;
  m_connection->execute_no_query("UNLOCK TABLES");
  EXPECT_EQ(sql("SELECT s FROM a ORDER BY id"), "x\ny\n");
}

TEST_F(LoadImportServer, AFailedLoadIsSentAgainSoOnlyItsBadRowsFail) {
  sql("CREATE TABLE a (id INT PRIMARY KEY, s VARCHAR(5) NOT NULL)");
  main_log();
  // Row 3 repeats a key and row 5 leaves a NOT NULL column empty.
  auto outcome = import("id,s\n1,a\n2,b\n1,c\n4,d\n5,\n6,f\n", "a", true);
  EXPECT_EQ(outcome.first, 4) << outcome.second;
  EXPECT_EQ(sql("SELECT GROUP_CONCAT(id ORDER BY id) FROM a"), "1,2,4,6\n");
  const std::string log = main_log();
  EXPECT_NE(log.find("create row failed:3 -&gt; Duplicate entry"), std::string::npos) << log;
  EXPECT_NE(log.find("create row failed:5 -&gt; "), std::string::npos) << log;

  // Without continue-on-error the first bad row ends the import; the rows before it stay.
  sql("TRUNCATE TABLE a");
  outcome = import("id,s\n1,a\n2,b\n1,c\n4,d\n", "a", true, false);
  EXPECT_NE(outcome.second.find("Duplicate entry"), std::string::npos) << outcome.second;
  EXPECT_EQ(sql("SELECT GROUP_CONCAT(id ORDER BY id) FROM a"), "1,2\n");
}

TEST_F(LoadImportServer, WarningsAreToldWithTheirRow) {
  sql("CREATE TABLE a (id INT PRIMARY KEY, s VARCHAR(3))");
  m_connection->execute_no_query("SET SESSION sql_mode = ''");
  main_log();
  EXPECT_EQ(import("id,s\n1,abc\n2,abcdef\n3,x\n", "a", true).first, 3);
  const std::string log = main_log();
  EXPECT_NE(log.find("create row warning:2 -&gt; Data truncated for column"), std::string::npos) << log;
  EXPECT_EQ(log.find("create row warning:1 "), std::string::npos) << log;
}

TEST_F(LoadImportServer, NoStatementReadsALocalFile) {
  sql("CREATE TABLE a (line TEXT)");
  const std::string file = Glib::build_filename(tests::data::scratch_folder("local-file"), "secret.txt");
  Glib::file_set_contents(file, "secret\n");
  try {
    m_connection->execute_no_query("LOAD DATA LOCAL INFILE '" + file + "' INTO TABLE a");
    FAIL() << "the file was read";
  } catch (const Glib::Error& error) {
    EXPECT_NE(std::string(error.what()).find("not allowed"), std::string::npos) << error.what();
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM a"), "0\n");
  // The connection goes on.
  EXPECT_EQ(m_connection->execute_no_query("INSERT INTO a VALUES ('x')"), 1);
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::load_import_server_test
