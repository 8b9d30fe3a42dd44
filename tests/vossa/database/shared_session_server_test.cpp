// The program's own writes on a session a worksheet shares: its transaction keeps the user's table
// locks and ends as asked whatever completion_type says, the session's transaction state is read from
// the server's status flags (no privilege needed), and an UPDATE counts the rows it found. A second
// session judges.
#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/session_transaction.hpp"

namespace shared_session_server_test {
namespace {

using orvandel::vossa::supports::database::SessionTransaction;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

class SharedSessionServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = open_as(account());
  }
  void TearDown() override {
    if (m_connection && m_connection->get_status() == orvandel::vossa::contracts::database::DBStatus::Opened)
      m_connection->close();
    ServerTest::TearDown();
  }
  std::shared_ptr<MySQLConnection> open_as(const orvandel::tests::ServerAccount& who) {
    auto connection = MySQLConnection::create();
    connection->open(orvandel::tests::test_profile(who, database(), m_log.uuid()), nullptr);
    return connection;
  }
  std::string scalar(const std::string& query) { return m_connection->execute_as_scalar(query)->to_string(); }
  // A second session's write that must wait for the first session's lock: it gives up at once.
  std::string others_write(const std::string& statement) {
    auto result = orvandel::tests::run_client(
        account(), database(), "SET SESSION lock_wait_timeout = 1, innodb_lock_wait_timeout = 1; " + statement);
    return result.ok ? "written" : result.error;
  }

  orvandel::tests::ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
};

TEST_F(SharedSessionServer, TheConnectionsOwnTransactionKeepsTheWorksheetsTableLocks) {
  sql("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB; CREATE TABLE u (id INT PRIMARY KEY) ENGINE=InnoDB");
  m_connection->execute_no_query("LOCK TABLES t WRITE, u READ");
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    EXPECT_EQ(m_connection->transaction(), 1);
    m_connection->execute_no_query(commit ? "INSERT INTO t VALUES (1)" : "INSERT INTO t VALUES (2)");
    if (commit) m_connection->commit();
    else m_connection->rollback();
    EXPECT_EQ(scalar("SELECT @@autocommit"), "1");
    EXPECT_FALSE(m_connection->transaction_status().open);
    // Both locks are still held: the other session waits for either table.
    EXPECT_NE(others_write("INSERT INTO t VALUES (9)").find("Lock wait timeout"), std::string::npos);
    EXPECT_NE(others_write("INSERT INTO u VALUES (9)").find("Lock wait timeout"), std::string::npos);
  }
  m_connection->execute_no_query("UNLOCK TABLES");
  EXPECT_EQ(sql("SELECT id FROM t"), "1\n");
  EXPECT_EQ(others_write("INSERT INTO t VALUES (9)"), "written");
}

TEST_F(SharedSessionServer, TheConnectionsOwnTransactionEndsAsAskedWhateverCompletionType) {
  sql("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  int id = 0;
  for (const std::string completion : {"RELEASE", "CHAIN", "NO_CHAIN"})
    for (const bool commit : {true, false}) {
      SCOPED_TRACE(completion + (commit ? " commit" : " rollback"));
      m_connection->execute_no_query("SET completion_type = '" + completion + "'");
      m_connection->execute_no_query("CREATE TEMPORARY TABLE IF NOT EXISTS kept (id INT)");
      m_connection->transaction();
      m_connection->execute_no_query("INSERT INTO t VALUES (" + std::to_string(++id) + ")");
      if (commit) m_connection->commit();
      else m_connection->rollback();
      // The session and its temporary table are still there, and nothing is left open.
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM kept"), "0");
      EXPECT_FALSE(m_connection->transaction_status().open);
      EXPECT_EQ(sql("SELECT COUNT(*) FROM t WHERE id = " + std::to_string(id)), commit ? "1\n" : "0\n");
      // The user's next statements commit on their own.
      m_connection->execute_no_query("INSERT INTO t VALUES (" + std::to_string(100 + id) + ")");
      EXPECT_EQ(sql("SELECT COUNT(*) FROM t WHERE id = " + std::to_string(100 + id)), "1\n");
    }
}

TEST_F(SharedSessionServer, AUsersAutocommitOffStaysOff) {
  sql("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  m_connection->execute_no_query("SET autocommit = 0");
  m_connection->transaction();
  m_connection->execute_no_query("INSERT INTO t VALUES (1)");
  m_connection->commit();
  EXPECT_EQ(scalar("SELECT @@autocommit"), "0");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t"), "1\n");
}

// The state comes with every answer: an account without PROCESS reads it, and a session that cannot
// answer now (a reader streams) is refused with the reason.
TEST_F(SharedSessionServer, TheTransactionStateIsReadWithoutAnyPrivilege) {
  sql("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB; INSERT INTO t VALUES (1), (2)");
  const std::string user = "np_" + database();
  sql("DROP USER IF EXISTS '" + user + "'@'%'; CREATE USER '" + user + "'@'%' IDENTIFIED BY 'np-pass'; GRANT SELECT, " +
      "DELETE ON `" + database() + "`.* TO '" + user + "'@'%'");
  auto account_of = account();
  account_of.user = user;
  account_of.password = "np-pass";
  {
    auto limited = open_as(account_of);
    const struct {
      const char* statement;
      bool open;
    } steps[] = {
        {"DO 1", false}, {"START TRANSACTION", true}, {"DELETE FROM t WHERE id = 1", true}, {"ROLLBACK", false}};
    for (const auto& step : steps) {
      SCOPED_TRACE(step.statement);
      limited->execute_no_query(step.statement);
      EXPECT_EQ(SessionTransaction::read(*limited).open, step.open);
    }
    // A failed statement tells nothing; the state is asked again.
    limited->execute_no_query("START TRANSACTION");
    EXPECT_THROW(limited->execute_no_query("DELETE FROM missing"), Glib::Error);
    EXPECT_TRUE(SessionTransaction::read(*limited).open);
    limited->execute_no_query("ROLLBACK");
    limited->close();
  }
  sql("DROP USER '" + user + "'@'%'");

  auto reader = m_connection->execute_reader("SELECT id FROM t");
  try {
    SessionTransaction::refuse_implicit_commit(*m_connection);
    ADD_FAILURE() << "refused nothing";
  } catch (const Glib::Error& error) {
    EXPECT_EQ(error.domain(), SessionTransaction::quark());
    EXPECT_EQ(error.code(), SessionTransaction::UNKNOWN);
    EXPECT_NE(std::string(error.what()).find("data reader is still reading"), std::string::npos) << error.what();
  }
  reader->close();
  EXPECT_FALSE(SessionTransaction::read(*m_connection).open);
}

// An UPDATE that stores what the row held counts the row it found: a grid save's one-row check.
TEST_F(SharedSessionServer, AnUpdateCountsTheRowsItFound) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, at DATETIME, e ENUM('low', 'high'), c CHAR(4)); "
      "INSERT INTO t VALUES (1, '2024-05-01 10:20:00', 'low', 'ab')");
  for (const char* same : {"at = '2024-05-01 10:20'", "e = 'LOW'", "c = 'ab '", "id = 1"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(m_connection->execute_no_query(std::string("UPDATE t SET ") + same + " WHERE id = 1"), 1);
  }
  EXPECT_EQ(m_connection->execute_no_query("UPDATE t SET c = 'x' WHERE id = 2"), 0);
}

}  // namespace
}  // namespace shared_session_server_test
