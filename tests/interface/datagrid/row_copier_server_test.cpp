// Copied SQL runs on the server and does what it says, hostile values included.
#include "interface/datagrid/row_copier.hpp"

#include <gtest/gtest.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_null.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::datagrid::row_copier_server_test {
namespace {

using orvandel::model::data::DataType;
using vossa::contracts::database::SqlAction;

class RowCopierServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(account(), database(), log.uuid()), nullptr);
  }
  void TearDown() override {
    if (connection) connection->close();
    ServerTest::TearDown();
  }
  std::string copy(const CopySource& source, SqlAction action) {
    return RowCopier::as_sql(source, *connection->builder(), database(), "t", action);
  }
  tests::ServerLog log;
  std::shared_ptr<vossa::contracts::database::IConnection> connection;
};

TEST_F(RowCopierServer, InsertUpdateAndDeleteStatementsRunAsCopied) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, name VARBINARY(40), note VARCHAR(40))");
  const std::string hostile("it's \\ \"q\" \0 end", 16);
  CopySource source;
  source.fields = {{"id", DataType::INT, true}, {"name", DataType::BINARY, false}, {"note", DataType::STRING, false}};
  source.items = {
      {{},
       {orvandel::model::data::ivalue_factory(DataType::INT, "1"), orvandel::model::data::ValueBinary::create(hostile),
        orvandel::model::data::ivalue_factory(DataType::STRING, "x`y")}},
      {{},
       {orvandel::model::data::ivalue_factory(DataType::INT, "2"),
        orvandel::model::data::ValueNull::create(DataType::BINARY),
        orvandel::model::data::ValueNull::create(DataType::STRING)}}};
  const std::string inserts = copy(source, SqlAction::INSERT);
  EXPECT_EQ(std::count(inserts.begin(), inserts.end(), '\n'), 2);
  EXPECT_NE(inserts.find("NULL"), std::string::npos);
  connection->execute(inserts);
  EXPECT_EQ(
      sql("SELECT id, HEX(name) = HEX(" +
          connection->builder()->quote_value(31, orvandel::model::data::ValueBinary::create(hostile)->to_string()) +
          "), IFNULL(note,'-') FROM t ORDER BY id"),
      "1\t1\tx`y\n2\tNULL\t-\n");

  source.items[0].values[2] = orvandel::model::data::ivalue_factory(DataType::STRING, "new");
  connection->execute(copy(source, SqlAction::UPDATE));
  EXPECT_EQ(sql("SELECT note FROM t WHERE id = 1"), "new\n");

  source.items.pop_back();
  connection->execute(copy(source, SqlAction::DELETE));
  EXPECT_EQ(sql("SELECT id FROM t"), "2\n");
}

TEST_F(RowCopierServer, WithoutKeyFieldsEveryFieldFindsOneRow) {
  sql("CREATE TABLE t (user_id INT, name VARCHAR(40)); INSERT INTO t VALUES (7,NULL),(7,NULL)");
  CopySource source;
  // user_id ends in "id" but is no key.
  source.fields = {{"user_id", DataType::INT, false}, {"name", DataType::STRING, false}};
  source.items = {{{},
                   {orvandel::model::data::ivalue_factory(DataType::INT, "7"),
                    orvandel::model::data::ValueNull::create(DataType::STRING)}}};
  const std::string deletes = copy(source, SqlAction::DELETE);
  EXPECT_NE(deletes.find("LIMIT 1"), std::string::npos) << deletes;
  connection->execute(deletes);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t"), "1\n");
}

// The copied text runs later, perhaps in another session: copied in a session without backslash
// escapes, it loads unchanged in a session with them.
TEST_F(RowCopierServer, CopiesDoNotFollowTheCopyingSessionsMode) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, note VARCHAR(40))");
  connection->execute_no_query("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  const std::string hostile("it's \\ \"q\" \0 \r\n\x1a \xc3\xbc \\", 21);
  CopySource source;
  source.fields = {{"id", DataType::INT, true}, {"note", DataType::STRING, false}};
  source.items = {{{},
                   {orvandel::model::data::ivalue_factory(DataType::INT, "1"),
                    orvandel::model::data::ivalue_factory(DataType::STRING, hostile)}}};
  auto loaded = tests::run_client(account(), database(), copy(source, SqlAction::INSERT));
  ASSERT_TRUE(loaded.ok) << loaded.error;
  std::string hex;
  for (unsigned char c : hostile) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
  EXPECT_EQ(sql("SELECT HEX(note) FROM t"), hex + "\n");
}

}  // namespace
}  // namespace orvandel::interface::datagrid::row_copier_server_test
