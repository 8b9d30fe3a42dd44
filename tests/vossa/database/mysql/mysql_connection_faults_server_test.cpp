/*
 * Runs one MySQL connection against a live server through contention and failure: a lock held by a
 * sleeping statement, a changed escaping mode, a read time-out, cancelled calls and killed
 * sessions. The fixture gives a test a fresh, unopened connection and a ServerLog tied to its
 * profile by uuid. Statements sent with the async calls run on a worker and come back as callbacks
 * on the main loop, so a test has to pump that loop with iterate_until before it reads what a
 * callback wrote, and before the locals go out of scope.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "qandro/contracts/iprovider.hpp"
#include "qandro/supports/mysql_provider.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/supports/database/connection_string.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/mysql/mysql_statement.hpp"

namespace mysql_connection_faults_server_test {
namespace {

using orvandel::tests::iterate_until;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::DBStatus;
using orvandel::vossa::contracts::database::IConnection;
using orvandel::vossa::contracts::database::SqlAction;
using orvandel::vossa::foundation::AsyncResult;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using orvandel::vossa::supports::database::mysql::MySQLStatement;

// A connection whose connection text carries a read time-out, which no profile field sets.
class ReadTimedConnection : public MySQLConnection {
public:
  // The seconds are set before the connection is handed out, because the first call of statement()
  // copies them into the Statement; a later change would not reach it.
  static std::shared_ptr<ReadTimedConnection> create(unsigned seconds) {
    auto connection = std::shared_ptr<ReadTimedConnection>(new ReadTimedConnection());
    connection->m_seconds = seconds;
    return connection;
  }

  // Built on first use under the component lock, then reused, so two threads asking at once get
  // the same object. The statement takes the connection as a weak_ptr, which keeps the two from
  // owning each other.
  std::shared_ptr<orvandel::vossa::contracts::database::IStatement> statement() override {
    std::lock_guard lock(m_component_lock);
    if (!m_statement) m_statement = std::make_shared<Statement>(shared_self(), m_seconds);
    return m_statement;
  }

private:
  struct Statement : MySQLStatement {
    Statement(std::weak_ptr<IConnection> connection, unsigned seconds)
        : MySQLStatement(std::move(connection)), seconds(seconds) {}
    // Adds its part straight after the base text, so that text has to end with a separator. With 1
    // second the added part is READ_TIMEOUT=1;
    std::string build_connection_string(const orvandel::model::setting::Server& server) override {
      return MySQLStatement::build_connection_string(server) + "READ_TIMEOUT=" + std::to_string(seconds) + ";";
    }
    unsigned seconds;
  };

  unsigned m_seconds = 0;
};

// Linux lists one entry per live thread in this directory, so the number of entries is the number
// of threads. It is a snapshot: threads may start or end right after it.
std::size_t thread_count() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Writes the bytes as a hexadecimal literal: it's becomes x'69742773'. No quote or backslash of
// the text is left in the SQL, so the stored value does not depend on the escaping under test.
// Empty text gives x''.
std::string hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "x'";
  // Read as unsigned: a byte above 127 in a signed char would be negative and index in front of
  // the digits.
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "'";
}

class ConnectionFaults : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base SetUp leaves that function but not this one, so it has to be
    // asked for here.
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
  }

  std::shared_ptr<orvandel::model::setting::Server> profile() const {
    return orvandel::tests::test_profile(account(), database(), m_log.uuid());
  }
  void open() { m_connection->open(profile(), nullptr); }

  std::string scalar(const std::string& sql) { return m_connection->execute_as_scalar(sql)->to_string(); }

  // Queues a statement that holds the connection's lock on its worker for a while; `done` turns true
  // when its outcome is back on the main loop.
  void hold_lock(double seconds, bool& done) {
    // The callback keeps a reference to `done`, so the caller must pump the loop until it is true
    // before leaving its scope. std::to_string writes six decimals: 0.5 is sent as DO
    // SLEEP(0.500000).
    m_connection->execute_no_query_async("DO SLEEP(" + std::to_string(seconds) + ")",
                                         [&done](const std::shared_ptr<AsyncResult<std::int64_t>>&) { done = true; });
    // Let the worker take the lock before the test goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  // Keeps the order of the log, so a test can note the size and later compare what was added
  // behind it. The prefix counts only at the start of a line.
  std::vector<std::string> sql_lines() const {
    std::vector<std::string> lines;
    for (const auto& line : m_log.messages())
      if (line.rfind("SQL: ", 0) == 0) lines.push_back(line);
    return lines;
  }

  // Members are destroyed in reverse order, so the log, declared first, outlives the connection.
  ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
};

TEST_F(ConnectionFaults, EscapingFollowsTheSessionModeWhileAnotherThreadHoldsTheLock) {
  open();
  m_connection->execute_no_query("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(64))");
  // In this mode a backslash is an ordinary character in a literal, and a quote can be escaped by
  // doubling it but not by a backslash.
  m_connection->execute_no_query("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  auto builder = m_connection->builder();
  // Holds a bare quote, a bare backslash and a backslash right before a quote, the pair that reads
  // differently in the two modes.
  const std::string value = "it's a \\ back\\'slash";
  const std::string other = "other";
  // Row 2 goes in first, so the DELETE further down has a row it must not touch.
  m_connection->execute_no_query(builder->build_with_array(
      database(), "t", {"id", "s"},
      {"2", builder->quote_value(static_cast<int>(orvandel::model::data::DataType::STRING), other)}, SqlAction::INSERT,
      {}, {}));

  bool done = false;
  hold_lock(1.0, done);
  ASSERT_FALSE(done);
  // The same quoted literal serves as a value in the INSERT and as a condition in the DELETE,
  // which checks the escaping in both places.
  const auto literal = builder->quote_value(static_cast<int>(orvandel::model::data::DataType::STRING), value);
  const std::string insert =
      builder->build_with_array(database(), "t", {"id", "s"}, {"1", literal}, SqlAction::INSERT, {}, {});
  const std::string remove = builder->build_with_array(database(), "t", {}, {}, SqlAction::DELETE, {"s"}, {literal});
  ASSERT_FALSE(done) << "the statement on the worker ended before the texts were built";
  ASSERT_TRUE(iterate_until([&] { return done; }));

  EXPECT_EQ(m_connection->execute_no_query(insert), 1) << insert;
  // Reading the value back shows that no quote or backslash was lost or doubled on the way.
  EXPECT_EQ(scalar("SELECT s FROM t WHERE id = 1"), value);
  // The DELETE of that one row leaves the other row alone.
  EXPECT_EQ(m_connection->execute_no_query(remove), 1) << remove;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM t"), "1");

  // Back to backslash escapes: the next text follows the mode the server reported.
  m_connection->execute_no_query("SET SESSION sql_mode = DEFAULT");
  // The five characters a'b\c become the seven characters a\'b\\c, as a backslash now escapes both
  // the quote and itself.
  EXPECT_EQ(m_connection->escape_string("a'b\\c"), "a\\'b\\\\c");
}

TEST_F(ConnectionFaults, FilterConditionsSelectExactlyTheirRowsWithoutBackslashEscapes) {
  open();
  // Each value cut short at a backslash-escaped quote turns its rest into SQL (the third into a
  // condition true for every row).
  const std::vector<std::string> values = {"it's", "back\\slash", "' OR 1=1 #", "end\\", "\\'' x"};
  sql("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(64))");
  // Ids start at 1, so the value at index i is row i + 1; the expectations below rely on this.
  for (std::size_t i = 0; i < values.size(); ++i)
    sql("INSERT INTO t VALUES (" + std::to_string(i + 1) + ", " + hex(values[i]) + ")");
  m_connection->execute_no_query("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
  auto statement = m_connection->statement();
  // Returns the matching ids in ascending order, such as "2,4,5", or an empty text when no row
  // matches, since GROUP_CONCAT is NULL then. An SQL error becomes part of the returned text, so a
  // broken condition fails its own comparison and the remaining filters still run.
  auto ids_where = [&](const std::string& filter) {
    const std::string condition = statement->parse_expression(0, filter);
    try {
      return scalar("SELECT IFNULL(GROUP_CONCAT(id ORDER BY id), '') FROM t WHERE " + condition);
    } catch (const Glib::Error& error) {
      return std::string("error: ") + error.what() + " in " + condition;
    }
  };
  // An equality filter has to find its own row alone. For the third value that is "3"; had its OR
  // 1=1 got out of the literal, the answer would be "1,2,3,4,5".
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(ids_where("s<;>=<;>" + values[i]), std::to_string(i + 1)) << values[i];
  // The operand is a single backslash, which occurs in rows 2, 4 and 5.
  EXPECT_EQ(ids_where("s<;>CONTAINS<;>\\"), "2,4,5");
  // The list is split at the comma into it's and end\, the values of rows 1 and 4.
  EXPECT_EQ(ids_where("s<;>IN<;>it's,end\\"), "1,4");
}

TEST_F(ConnectionFaults, CallsOfOneConnectionRunInOrderOneAtATime) {
  open();
  std::mutex lock;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> finished{0};
  constexpr int count = 6;
  for (int i = 0; i < count; ++i) {
    m_connection->submit([&, i] {
      const int now = ++running;
      // Raises `most` to `now` unless it is already as high. A failed exchange reloads `seen`, so
      // the loop ends once some thread has recorded at least this number; two overlapping calls
      // would leave 2.
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // The 50 ms give a second call time to overlap if the queue let one through.
      m_connection->execute_no_query("DO SLEEP(0.05)");
      {
        std::lock_guard guard(lock);
        order.push_back(i);
      }
      --running;
      // Comes last, after the push and the decrement: once the main thread sees the full count,
      // `order` is complete and the jobs are done with the test's locals.
      ++finished;
    });
  }
  ASSERT_TRUE(iterate_until([&] { return finished == count; }));
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));

  // Calls queued behind a held lock wait in the queue, not each on a thread of its own. Idle pool
  // workers would hide new ones: let those of the calls above retire first (after half a second
  // without work, all but two end).
  orvandel::tests::iterate_for(std::chrono::milliseconds(800));
  bool held = false;
  hold_lock(1.0, held);
  // Counted while the sleeping statement occupies its worker, so that thread is already part of
  // the baseline.
  const std::size_t threads = thread_count();
  order.clear();
  finished = 0;
  constexpr int waiting = 8;
  for (int i = 0; i < waiting; ++i) {
    m_connection->submit([&, i] {
      m_connection->execute_no_query("DO 0");
      {
        std::lock_guard guard(lock);
        order.push_back(i);
      }
      ++finished;
    });
  }
  // Together with the 150 ms in hold_lock this is about 450 ms into a hold of one second, so the
  // count below is taken with the lock still held.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(finished.load(), 0) << "the lock was let go before the threads were counted";
  // Eight queued calls with a thread each would add up to eight; two leave room for the pool's own
  // changes.
  EXPECT_LE(thread_count(), threads + 2);
  ASSERT_TRUE(iterate_until([&] { return held && finished == waiting; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ConnectionFaults, AReadTimeOutFailsAStatementThatOutlivesIt) {
  // By default nothing cuts a long statement: the profile's text sets no read time-out.
  EXPECT_EQ(orvandel::providers::supports::MySQLProvider::DEFAULT_READ_TIMEOUT, 0u);
  EXPECT_EQ(orvandel::vossa::supports::database::ConnectionString::build_mysql(*profile()).find("READ_TIMEOUT"),
            std::string::npos);

  auto connection = ReadTimedConnection::create(1);
  connection->open(profile(), nullptr);
  // A statement of 0.2 seconds stays below the limit of one second and ends normally; SLEEP
  // returns 0 when nothing interrupts it.
  EXPECT_EQ(connection->execute_as_scalar("SELECT SLEEP(0.2)")->to_string(), "0");
  std::string message;
  const auto start = std::chrono::steady_clock::now();
  try {
    connection->execute_as_scalar("SELECT SLEEP(20)");
  } catch (const Glib::Error& error) {
    message = error.what();
  }
  // Far above the limit of one second to allow for a slow machine, yet well below the 20 seconds
  // of the full sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_NE(message.find("Lost connection"), std::string::npos) << message;
  // The time-out costs the whole connection, not just the statement: status and provider both
  // leave the opened state.
  EXPECT_EQ(connection->get_status(), DBStatus::Failed);
  EXPECT_FALSE(connection->get_provider()->get_is_opened());
}

TEST_F(ConnectionFaults, ACancelledCallIsSkippedOrGetsNoCallback) {
  open();
  m_connection->execute_no_query("CREATE TABLE t (id INT)");
  bool held = false;
  hold_lock(0.5, held);

  // Waiting behind the held lock: cancelled before it starts, it never runs.
  auto waiting = Gio::Cancellable::create();
  bool waiting_called = false;
  m_connection->execute_no_query_async(
      "INSERT INTO t VALUES (1)", [&](const std::shared_ptr<AsyncResult<std::int64_t>>&) { waiting_called = true; },
      waiting);
  // The 0.5 second hold is still running here, so the INSERT is cancelled while it waits.
  waiting->cancel();

  // Started, then cancelled: it runs, but its callback is dropped.
  auto started = Gio::Cancellable::create();
  std::atomic<bool> ran{false};
  bool started_called = false;
  m_connection->run_async<int>(
      [&]() -> int {
        ran = true;
        // Cancelling from inside the call fixes the moment: after the start, before the callback
        // can be delivered.
        started->cancel();
        return 1;
      },
      [&](const std::shared_ptr<AsyncResult<int>>&) { started_called = true; }, started);

  // Queued last. As calls of one connection run in order, its callback shows that the two before
  // it have had their turn.
  bool last = false;
  m_connection->execute_no_query_async("DO 1", [&](const std::shared_ptr<AsyncResult<std::int64_t>>&) { last = true; });
  ASSERT_TRUE(iterate_until([&] { return held && last; }));
  // A little more pumping gives a wrongly delivered callback the chance to show up.
  orvandel::tests::iterate_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(waiting_called);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(started_called);
  // The table is still empty, so the waiting INSERT did not reach the server.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM t"), "0");
}

TEST_F(ConnectionFaults, SignalsReachTheirHandlersOnTheMainThread) {
  const auto main = std::this_thread::get_id();
  std::vector<std::string> seen;
  // Atomic, since a handler called on the wrong thread would write it from there.
  std::atomic<bool> off_main{false};
  m_connection->signal_notify().connect([&](const std::string& name) {
    if (std::this_thread::get_id() != main) off_main = true;
    seen.push_back("notify:" + name);
  });
  m_connection->signal_opened().connect([&](IConnection&) {
    if (std::this_thread::get_id() != main) off_main = true;
    seen.push_back("opened");
  });
  m_connection->signal_closed().connect([&](IConnection&) {
    if (std::this_thread::get_id() != main) off_main = true;
    seen.push_back("closed");
  });

  bool opened = false;
  m_connection->open_async(profile(), nullptr, [&](const std::shared_ptr<AsyncResult<void>>& result) {
    m_connection->open_finish(result);
    opened = true;
  });
  ASSERT_TRUE(iterate_until([&] { return opened; }));
  // A close on the connection's worker still tells its handlers on the main thread.
  std::atomic<bool> closed{false};
  m_connection->submit([&] {
    m_connection->close();
    closed = true;
  });
  // `closed` is set on the worker when close() returns, while the handlers are told through the
  // main loop, so both have to be awaited. Open and close add two entries each, hence four.
  ASSERT_TRUE(iterate_until([&] { return closed && seen.size() >= 4; }));
  EXPECT_FALSE(off_main);
  EXPECT_EQ(seen, (std::vector<std::string>{"notify:status", "opened", "notify:status", "closed"}));
  EXPECT_EQ(m_connection->get_status(), DBStatus::Closed);
}

TEST_F(ConnectionFaults, AKilledConnectionLeavesOpened) {
  open();
  const std::string id = scalar("SELECT CONNECTION_ID()");
  // The id had to be read beforehand, as the session can no longer be asked after this.
  sql("KILL CONNECTION " + id);
  EXPECT_THROW(m_connection->execute_as_scalar("SELECT 1"), Glib::Error);
  EXPECT_EQ(m_connection->get_status(), DBStatus::Failed);
  EXPECT_FALSE(m_connection->get_provider()->get_is_opened());
  // Its holder closes it as any other, and a reopen brings it back.
  m_connection->close();
  EXPECT_EQ(m_connection->get_status(), DBStatus::Closed);
  m_connection->reopen();
  EXPECT_EQ(scalar("SELECT 1"), "1");

  // Killed in the middle of a statement on the worker.
  const std::string second = scalar("SELECT CONNECTION_ID()");
  bool failed = false;
  // Reads the outcome from the result without a finish call, so no exception arises in the
  // callback. A success would leave `failed` false and let the wait below run out.
  m_connection->execute_as_scalar_async("SELECT SLEEP(30)", [&](const auto& result) { failed = result->failed(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sql("KILL CONNECTION " + second);
  ASSERT_TRUE(iterate_until([&] { return failed; }));
  EXPECT_NE(m_connection->get_status(), DBStatus::Opened);
}

TEST_F(ConnectionFaults, StatementsAreLoggedOnceCutWhenLongAndErrorsKeepNoSecret) {
  open();
  const std::size_t before = sql_lines().size();  // the open's own statements
  m_connection->execute_no_query("DO 1");
  bool done = false;
  m_connection->execute_as_scalar_async("SELECT 2", [&](const auto&) { done = true; });
  ASSERT_TRUE(iterate_until([&] { return done; }));
  auto lines = sql_lines();
  // Comparing the whole tail, not searching it, also catches a statement logged twice.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
            (std::vector<std::string>{"SQL: DO 1", "SQL: SELECT 2"}));

  const std::string huge = "SELECT '" + std::string(100000, 'x') + "'";
  m_connection->execute_no_query(huge);
  lines = sql_lines();
  ASSERT_EQ(lines.size(), before + 3);
  EXPECT_LT(lines.back().size(), 20000u);
  // The statement has 8 + 100000 + 1 = 100009 bytes, and the shortened line has to name that full
  // size.
  EXPECT_NE(lines.back().find(std::to_string(huge.size()) + " bytes"), std::string::npos)
      << lines.back().substr(lines.back().size() - 60);

  // A parse error echoes the statement: neither the error nor the log may show the password.
  for (bool async : {false, true}) {
    // The misspelt USER is deliberate: the server answers a syntax error by quoting the text near
    // it, which here includes the password.
    const std::string bad = "CREATE USR 'u'@'%' IDENTIFIED BY 'hunter2'";
    std::string message;
    if (async) {
      bool failed = false;
      m_connection->execute_no_query_async(bad, [&](const std::shared_ptr<AsyncResult<std::int64_t>>& result) {
        // The finish call throws the worker's error; it is caught here to keep the message and to
        // stop it from leaving the callback.
        try {
          m_connection->execute_no_query_finish(result);
        } catch (const Glib::Error& error) {
          message = error.what();
        }
        failed = true;
      });
      ASSERT_TRUE(iterate_until([&] { return failed; }));
    } else {
      try {
        m_connection->execute_no_query(bad);
      } catch (const Glib::Error& error) {
        message = error.what();
      }
    }
    // Finding "near" shows that the server's own wording is still there, so the password was taken
    // out of the message without dropping the rest.
    EXPECT_NE(message.find("near"), std::string::npos) << message;
    EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  }
  for (const auto& line : m_log.messages()) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
}  // namespace mysql_connection_faults_server_test
