// Copied SQL runs on the server and does what it says, hostile values included.
#include "interface/datagrid/row_copier.hpp"

#include <gtest/gtest.h>

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_null.hpp"
#include "tests/support/collation_rows.hpp"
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

// A unique key holding NULL finds every row with NULL there: the copy of such a row, run by the
// client, reaches that one row, while a row whose key holds a value is still found by its key.
TEST_F(RowCopierServer, AUniqueKeyHoldingNullFindsOneRowByEveryField) {
  sql("CREATE TABLE t (u INT NULL UNIQUE, v VARCHAR(10)); "
      "INSERT INTO t VALUES (NULL,'a'),(NULL,'a'),(NULL,'b'),(1,'a')");
  auto row = [](const char* u, const char* v) {
    CopySource::Item item;
    item.values = {u ? orvandel::model::data::ivalue_factory(DataType::INT, u)
                     : orvandel::model::data::ValueNull::create(DataType::INT),
                   orvandel::model::data::ivalue_factory(DataType::STRING, v)};
    return item;
  };
  CopySource source;
  source.fields = {{"u", DataType::INT, true}, {"v", DataType::STRING, false}};
  source.items = {row(nullptr, "a"), row("1", "a")};
  const std::string deletes = copy(source, SqlAction::DELETE);
  auto removed = tests::run_client(account(), database(), deletes);
  ASSERT_TRUE(removed.ok) << removed.error;
  EXPECT_EQ(sql("SELECT IFNULL(u,'-'), v FROM t ORDER BY v"), "-\ta\n-\tb\n") << deletes;

  // Writing (NULL,'b') back over its own row leaves the other row with NULL as it was.
  source.items = {row(nullptr, "b")};
  const std::string updates = copy(source, SqlAction::UPDATE);
  auto updated = tests::run_client(account(), database(), updates);
  ASSERT_TRUE(updated.ok) << updated.error;
  EXPECT_EQ(sql("SELECT IFNULL(u,'-'), v FROM t ORDER BY v"), "-\ta\n-\tb\n") << updates;
}

// Rows of a keyless table that its collations hold equal to others: each copied DELETE removes the
// row it was copied from, as a second session reads the bytes.
TEST_F(RowCopierServer, RowsWithoutAKeyAreFoundByTheirBytes) {
  namespace collation_rows = orvandel::tests::collation_rows;
  sql(collation_rows::create("t") + "; " + collation_rows::insert("t", collation_rows::rows()));
  auto read = connection->execute_as_model("SELECT * FROM t");
  ASSERT_EQ(read->get_n_rows(), collation_rows::rows().size());
  CopySource source;
  for (const auto& column : read->get_columns()) source.fields.push_back({column->get_name(), column->get_data_type()});
  // The second row of each pair.
  for (guint r : {1u, 3u, 5u, 7u}) {
    CopySource::Item item;
    for (std::size_t i = 0; i < source.fields.size(); ++i) item.values.push_back(read->get_row(r)->get_value_at(i));
    source.items = {item};
    const std::string remove = copy(source, SqlAction::DELETE);
    EXPECT_NE(remove.find("LIMIT 1"), std::string::npos) << remove;
    EXPECT_EQ(connection->execute_no_query(remove), 1) << remove;
  }
  auto expected = collation_rows::rows();
  for (std::size_t r : {7u, 5u, 3u, 1u}) expected.erase(expected.begin() + static_cast<long>(r));
  EXPECT_EQ(collation_rows::lines(sql(collation_rows::shown("t"))), collation_rows::lines(expected));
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
