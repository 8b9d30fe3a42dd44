/*
 * Opens a real connection to the test server and checks what a caller can observe of it: status,
 * signals, version, log lines and the result of the synchronous calls. The fixture creates the
 * connection and hooks counters to its signals but leaves it unopened, so that a test can look at
 * the state before opening and then call open(). The profile carries the id of the fixture's log,
 * which is how logged() finds the lines this connection wrote.
 */
#include "vossa/supports/database/mysql/my_sql_connection.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "marnel/data/table_model.hpp"
#include "marnel/data/value_object.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "qandro/contracts/iprovider.hpp"
#include "qandro/contracts/script_error.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/icachable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/supports/database/mysql/my_sql_inspector.hpp"

namespace {

using orvandel::model::data::TableModel;
using orvandel::model::data::ValuePtr;
using orvandel::providers::contracts::ScriptError;
using orvandel::providers::contracts::StatementResult;
using orvandel::tests::iterate_until;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::DBStatus;
using orvandel::vossa::contracts::database::IConnection;
using orvandel::vossa::foundation::AsyncResult;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using orvandel::vossa::supports::database::mysql::MySQLInspector;

class MySQLConnectionServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be asked for here before going on.
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    // Connected before anything is opened, so that the first opening is counted too.
    m_connection->signal_opened().connect([this](IConnection& connection) {
      EXPECT_EQ(&connection, m_connection.get());
      ++m_opened;
    });
    m_connection->signal_closed().connect([this](IConnection&) { ++m_closed; });
  }

  std::shared_ptr<orvandel::model::setting::Server> profile() const {
    return orvandel::tests::test_profile(account(), database(), m_log.uuid());
  }
  void open() { m_connection->open(profile(), nullptr); }

  // Compares whole lines, so a message has to be given with its prefix, such as "SQL: ".
  bool logged(const std::string& message) const {
    const auto lines = m_log.messages();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
  }

  // The Glib::Error a call throws; fails the test when it throws none.
  static Glib::Error failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const Glib::Error& error) {
      return error;
    }
    ADD_FAILURE() << "no error";
    return Glib::Error(g_quark_from_static_string("none"), 0, "");
  }

  ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
  int m_opened = 0;
  int m_closed = 0;
};

TEST_F(MySQLConnectionServer, OpensClosesAndReopensWithItsSignals) {
  // A connection that was never opened is Unknown, which is not the same as Closed, and it has no
  // version yet.
  EXPECT_EQ(m_connection->get_status(), DBStatus::Unknown);
  EXPECT_EQ(m_connection->get_version(), "");
  EXPECT_EQ(m_connection->get_major_version(), 0u);

  open();
  EXPECT_EQ(m_connection->get_status(), DBStatus::Opened);
  EXPECT_EQ(m_opened, 1);
  EXPECT_TRUE(m_connection->get_provider()->get_is_opened());
  // The test server is MariaDB 10.x: the probe reads its numbers and tells it apart.
  EXPECT_NE(m_connection->get_version().find("MariaDB"), std::string::npos);
  EXPECT_GE(m_connection->get_major_version(), 10u);
  EXPECT_TRUE(m_connection->get_is_mariadb());
  auto inspector = std::dynamic_pointer_cast<MySQLInspector>(m_connection->inspector());
  ASSERT_TRUE(inspector);
  EXPECT_TRUE(inspector->get_mariadb());
  // Two calls hand out the same statement object.
  EXPECT_EQ(m_connection->statement(), m_connection->statement());
  EXPECT_TRUE(logged("SQL: select version();"));
  EXPECT_TRUE(logged("update_version: " + m_connection->get_version()));

  // Put in the cache just before closing, to show that close() empties it.
  m_connection->cache()->append("k", "v");
  m_connection->close();
  EXPECT_EQ(m_connection->get_status(), DBStatus::Closed);
  EXPECT_EQ(m_closed, 1);
  EXPECT_FALSE(m_connection->cache()->lookup("k"));
  // The version is kept after close.
  EXPECT_GE(m_connection->get_major_version(), 10u);

  // No profile is passed: reopen() goes back to the one given to open(), as the database name read
  // below confirms.
  m_connection->reopen();
  EXPECT_EQ(m_connection->get_status(), DBStatus::Opened);
  EXPECT_EQ(m_opened, 2);
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT DATABASE()")->to_string(), database());
  m_connection->close();
  EXPECT_EQ(m_closed, 2);
}

TEST_F(MySQLConnectionServer, RunsEverySynchronousForm) {
  open();
  EXPECT_EQ(m_connection->execute_no_query("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"), 0);
  EXPECT_EQ(m_connection->execute_no_query("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 3);
  EXPECT_TRUE(logged("affected rows: 3"));

  auto rows = m_connection->execute_as_model("SELECT id, name FROM t ORDER BY id");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->get_n_rows(), 3u);
  // The column comes first, then the row, both from 0: (1, 2) is the name in the third row.
  EXPECT_EQ(rows->get_text_at(1, 2).value_or(""), "c");

  EXPECT_EQ(m_connection->execute_as_scalar("SELECT name FROM t WHERE id = 2")->to_string(), "b");

  // Two statements in one text give two results in their order: a table for the SELECT, a value
  // for the UPDATE. The UPDATE touches ids 2 and 3, hence "2".
  auto results = m_connection->execute("SELECT * FROM t; UPDATE t SET name = 'z' WHERE id > 1");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::get<Glib::RefPtr<TableModel>>(results[0])->get_n_rows(), 3u);
  EXPECT_EQ(std::get<ValuePtr>(results[1])->to_string(), "2");
  const auto lines = m_log.messages();
  // The search starts from the script's own line because the INSERT above has already logged
  // "affected rows: 3".
  const auto script =
      std::find(lines.begin(), lines.end(), "SQL: SELECT * FROM t; UPDATE t SET name = 'z' WHERE id > 1");
  ASSERT_NE(script, lines.end());
  // Stops the test unless the two lines after the script's exist, since they are read by position
  // below.
  ASSERT_GE(lines.end() - script, 3);
  EXPECT_EQ(script[1], "affected rows: 3");
  EXPECT_EQ(script[2], "affected rows: true");

  auto reader = m_connection->execute_reader("SELECT name FROM t ORDER BY id");
  std::vector<std::string> names;
  while (reader->read()) names.push_back(reader->get_value(0)->to_string());
  // Rows 2 and 3 were renamed by the script above.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "z", "z"}));
  EXPECT_TRUE(logged("affected rows: 0"));

  EXPECT_EQ(m_connection->transaction(), 1);
  m_connection->execute_no_query("DELETE FROM t");
  m_connection->rollback();
  // The rollback undoes the DELETE, so the three rows are back.
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT COUNT(*) FROM t")->to_string(), "3");
}

}  // namespace
