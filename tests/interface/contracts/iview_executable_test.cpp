#include "interface/contracts/iview_executable.hpp"

#include <gtest/gtest.h>

#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/mysql/mysql_statement.hpp"

namespace orvandel::interface::contracts::iview_executable_test {
namespace {

using vossa::supports::database::mysql::MySQLConnection;
using vossa::supports::database::mysql::MySQLStatement;

TEST(IViewExecutablePlan, EachStatementOfTheSplitterGetsItsPlanText) {
  auto connection = MySQLConnection::create();
  auto statement = std::dynamic_pointer_cast<MySQLStatement>(connection->statement());
  ASSERT_TRUE(statement);
  struct Case {
    bool mariadb;
    bool analyze;
    const char* format;
    const char* text;
    const char* sql;
  } cases[] = {
      {false, false, "JSON", "SELECT 1; ;SELECT 2", "EXPLAIN FORMAT=JSON SELECT 1;EXPLAIN FORMAT=JSON SELECT 2;"},
      {false, false, "", "SELECT ';' FROM t -- x;y\n;SELECT 2", "EXPLAIN SELECT ';' FROM t -- x;y\n;EXPLAIN SELECT 2;"},
      {false, false, "", " ; ;\n", ""},
      {false, true, "", "SELECT 1", "EXPLAIN ANALYZE SELECT 1;"},
      {true, true, "", "SELECT 1;UPDATE t SET a = 1", "ANALYZE SELECT 1;ANALYZE UPDATE t SET a = 1;"},
      {true, true, "JSON", "SELECT 1", "ANALYZE FORMAT=JSON SELECT 1;"},
  };
  for (const auto& c : cases) {
    statement->set_mariadb(c.mariadb);
    EXPECT_EQ(IViewExecutable::build_plan_sql(*statement, c.text, c.format, c.analyze), c.sql) << c.text;
  }
}

TEST(IViewExecutablePlan, TransformFormatsNameTheirEditorLanguage) {
  struct Case {
    const char* format;
    const char* language;
  } cases[] = {{"insert", "sql"}, {"where", "sql"},     {"pretty", ""},          {"dsv", ""},
               {"json", "json"},  {"python", "python"}, {"markdown", "markdown"}};
  for (const auto& c : cases) EXPECT_EQ(IViewExecutable::language_of_format(c.format), c.language) << c.format;
}

TEST(IViewExecutableStream, OnlyOneRowReturningQueryIsStreamed) {
  struct Case {
    const char* text;
    bool streamed;
  } cases[] = {
      {"SELECT * FROM t", true},
      {"  select a from t;\n", true},
      {"WITH c AS (SELECT 1) SELECT * FROM c", true},
      {"TABLE t", true},
      {"SELECT 1; SELECT 2", false},
      {"SELECT a INTO @x FROM t", false},
      {"SELECT * FROM t INTO OUTFILE '/tmp/x'", false},
      {"WITH c AS (SELECT 1) DELETE FROM t", false},
      {"UPDATE t SET a = 1", false},
      {"SHOW TABLES", false},
      {"EXPLAIN SELECT 1", false},
      {"DELIMITER $$\nSELECT 1$$", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IViewExecutable::is_streamable(c.text), c.streamed) << c.text;
}

}  // namespace
}  // namespace orvandel::interface::contracts::iview_executable_test
