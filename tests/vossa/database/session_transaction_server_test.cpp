// What a session's own transaction is, as its server answers, and the statements the server commits
// before they run: refused while the session holds a transaction open, run when it holds none.
#include "vossa/supports/database/session_transaction.hpp"

#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace session_transaction_server_test {
namespace {

using orvandel::vossa::supports::database::SessionTransaction;

class SessionTransactionServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = orvandel::vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(orvandel::tests::test_profile(account(), database(), m_log.uuid()), nullptr);
  }
  void TearDown() override {
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }
  std::string session_rows() { return m_connection->execute_as_scalar("SELECT COUNT(*) FROM t")->to_string(); }

  orvandel::tests::ServerLog m_log;
  std::shared_ptr<orvandel::vossa::supports::database::mysql::MySQLConnection> m_connection;
};

TEST_F(SessionTransactionServer, FollowsTheSessionsOwnTransaction) {
  sql("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB; INSERT INTO t VALUES (1), (2)");
  const struct {
    const char* statement;
    bool open;
    bool autocommit;
  } steps[] = {
      {"", false, true},
      {"START TRANSACTION", true, true},
      {"DELETE FROM t WHERE id = 1", true, true},
      {"ROLLBACK", false, true},
      // Autocommit off: the first statement opens one that only COMMIT or ROLLBACK ends.
      {"SET autocommit = 0", false, false},
      {"DELETE FROM t WHERE id = 2", true, false},
      {"ROLLBACK", false, false},
      {"SET autocommit = 1", false, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.statement);
    if (*step.statement) m_connection->execute_no_query(step.statement);
    const auto state = SessionTransaction::read(*m_connection);
    EXPECT_EQ(state.open, step.open);
    EXPECT_EQ(state.autocommit, step.autocommit);
    EXPECT_EQ(state.is_users(), step.open || !step.autocommit);
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t"), "2\n");
}

TEST_F(SessionTransactionServer, AStatementTheServerCommitsBeforeWaitsForTheOpenTransactionToEnd) {
  sql("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB; INSERT INTO t VALUES (1), (2)");
  m_connection->execute_no_query("START TRANSACTION");
  m_connection->execute_no_query("DELETE FROM t WHERE id = 1");
  try {
    SessionTransaction::execute_committing(*m_connection, "TRUNCATE TABLE t");
    ADD_FAILURE() << "the statement ran";
  } catch (const Glib::Error& error) {
    EXPECT_EQ(error.domain(), SessionTransaction::quark());
    EXPECT_EQ(error.code(), SessionTransaction::OPEN);
    EXPECT_NE(std::string(error.what()).find("COMMIT or ROLLBACK"), std::string::npos) << error.what();
  }
  // The transaction is as it was: its change seen by the session alone, and undone by its ROLLBACK.
  EXPECT_EQ(session_rows(), "1");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t"), "2\n");
  m_connection->execute_no_query("ROLLBACK");
  EXPECT_EQ(session_rows(), "2");

  SessionTransaction::execute_committing(*m_connection, "TRUNCATE TABLE t");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t"), "0\n");
}

}  // namespace
}  // namespace session_transaction_server_test
