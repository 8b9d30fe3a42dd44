// Statements that run too long, or on a server that stopped answering, can be stopped, and a
// connection closes whatever its statement waits for.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "qandro/contracts/iprovider.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/stall_proxy.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace mysql_connection_stop_server_test {
namespace {

using orvandel::tests::iterate_until;
using orvandel::vossa::contracts::database::DBStatus;
using orvandel::vossa::foundation::AsyncResult;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using Clock = std::chrono::steady_clock;

// Each test puts a long statement on the server and then ends it in a different way. Profiles
// carry the identifier of m_log, which is how log_has() can see the SQL that a connection sent.
class StoppingStatements : public orvandel::tests::ServerTest {
protected:
  std::shared_ptr<orvandel::model::setting::Server> profile() const {
    return orvandel::tests::test_profile(account(), database(), m_log.uuid());
  }
  // The test's profile, reached through `proxy`.
  std::shared_ptr<orvandel::model::setting::Server> profile_through(const orvandel::tests::StallProxy& proxy) const {
    // Starts from a fresh profile, so pointing it at the proxy leaves the other connections of the
    // test on the direct way to the server.
    auto server = profile();
    server->set_host("127.0.0.1");
    server->set_port(static_cast<std::uint16_t>(proxy.port()));
    return server;
  }
  // Without a profile a fresh direct one is made. Tests that go through a proxy pass theirs in,
  // and two connections may share it.
  std::shared_ptr<MySQLConnection> open(std::shared_ptr<orvandel::model::setting::Server> server = nullptr) {
    auto connection = MySQLConnection::create();
    connection->open(server ? server : profile(), nullptr);
    return connection;
  }

  // Whether the server shows the session of `connection` running a statement.
  bool busy_on_server(MySQLConnection& connection) {
    // The provider's thread id is the server's session id, the ID column of PROCESSLIST. The
    // question goes through sql(), because the connection itself is occupied by the statement
    // being looked for.
    const auto id = std::to_string(connection.get_provider()->get_thread_id());
    return sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id + " AND COMMAND = 'Query'") ==
           "1\n";
  }

  bool log_has(const std::string& line) const {
    // The whole line must match. A search for part of it would take "SQL: KILL QUERY 123" for a
    // kill of session 12.
    for (const auto& message : m_log.messages())
      if (message == line) return true;
    return false;
  }

  orvandel::tests::ServerLog m_log;
};

TEST_F(StoppingStatements, KillQueryEndsTheRunningStatementAndKeepsTheSession) {
  auto connection = open();
  // The session id is read first and compared at the end: an equal id shows that the session
  // survived, and that no new one was quietly opened in its place.
  const std::string session = connection->execute_as_scalar("SELECT CONNECTION_ID()")->to_string();
  std::shared_ptr<AsyncResult<orvandel::model::data::ValuePtr>> outcome;
  // The sleep is far longer than the 15 seconds allowed below, so an answer within that time can
  // come only from the stop.
  connection->execute_as_scalar_async("SELECT SLEEP(120)", [&](const auto& result) { outcome = result; });
  ASSERT_TRUE(iterate_until([&] { return busy_on_server(*connection); }));
  // Nothing runs: nothing to stop, nothing sent.
  auto idle = open();
  idle->kill_query();

  connection->kill_query();
  ASSERT_TRUE(iterate_until([&] { return outcome != nullptr; }, std::chrono::seconds(15)))
      << "the statement is still running";
  EXPECT_TRUE(log_has("SQL: KILL QUERY " + session));
  EXPECT_EQ(connection->get_status(), DBStatus::Opened);
  EXPECT_EQ(connection->execute_as_scalar("SELECT CONNECTION_ID()")->to_string(), session);
  EXPECT_EQ(idle->execute_as_scalar("SELECT 1")->to_string(), "1");
}

TEST_F(StoppingStatements, KillQueryFromStopsOnlyTheCallsOfThatThread) {
  auto connection = open();
  std::thread worker([&] {
    try {
      // This call blocks its thread until the statement ends. The error raised by the stop has to
      // be caught here, since an exception leaving a thread function terminates the whole program.
      connection->execute_no_query("DO SLEEP(120)", 1);
    } catch (const Glib::Error&) {
    }
  });
  ASSERT_TRUE(iterate_until([&] { return busy_on_server(*connection); }));
  // Another thread's statement on a shared connection is left alone.
  connection->kill_query_from(std::this_thread::get_id());
  // Gives a wrongly sent kill half a second to take effect; checking at once could still find the
  // statement running and hide it.
  orvandel::tests::iterate_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(busy_on_server(*connection));
  connection->kill_query_from(worker.get_id());
  // The outcome is kept and judged after the join. Should the targeted stop fail, the plain
  // kill_query() ends the statement, so that join() need not sit through the 120 seconds.
  const bool ended = iterate_until([&] { return !busy_on_server(*connection); }, std::chrono::seconds(15));
  if (!ended) connection->kill_query();
  worker.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(connection->get_status(), DBStatus::Opened);
}

TEST_F(StoppingStatements, CancellingARunningCallStopsItsStatement) {
  auto connection = open();
  auto cancellable = Gio::Cancellable::create();
  // Stays false to the end: a cancelled call does not report to its callback, unlike one ended by
  // kill_query(), whose callback receives the outcome.
  bool called = false;
  connection->execute_no_query_async(
      "DO SLEEP(120)", [&](const auto&) { called = true; }, cancellable);
  ASSERT_TRUE(iterate_until([&] { return busy_on_server(*connection); }));
  cancellable->cancel();
  // Calls run in order: the next one answers only once the cancelled statement has ended.
  std::string next;
  connection->execute_as_scalar_async("SELECT 2", [&](const auto& result) { next = result->get()->to_string(); });
  ASSERT_TRUE(iterate_until([&] { return !next.empty(); }, std::chrono::seconds(15)));
  EXPECT_EQ(next, "2");
  EXPECT_FALSE(called);
  EXPECT_EQ(connection->get_status(), DBStatus::Opened);
}

// A call stopped after it began here but before its statement reached the server: the server
// forgets a kill for a session that runs nothing, so the statement must be stopped once it comes.
TEST_F(StoppingStatements, AStatementStoppedOnItsWayStopsWhenItReachesTheServer) {
  orvandel::tests::StallProxy proxy(account().host, account().port);
  auto server = profile_through(proxy);
  auto connection = open(server);
  // Worked out beforehand, while the connection is idle, so the test can wait for exactly this
  // session's kill in the log.
  const std::string kill = "SQL: KILL QUERY " + std::to_string(connection->get_provider()->get_thread_id());
  proxy.hold_at("SLEEP(120)");
  auto cancellable = Gio::Cancellable::create();
  connection->execute_no_query_async(
      "DO SLEEP(120)", [](const auto&) {}, cancellable);
  ASSERT_TRUE(iterate_until([&] { return proxy.get_holding(); }));
  cancellable->cancel();
  // The kill must be logged while the proxy still holds the statement. Releasing first would turn
  // this into the plain cancelling of a running statement.
  ASSERT_TRUE(iterate_until([&] { return log_has(kill); }));
  proxy.release();
  std::string next;
  connection->execute_as_scalar_async("SELECT 2", [&](const auto& result) { next = result->get()->to_string(); });
  ASSERT_TRUE(iterate_until([&] { return !next.empty(); }, std::chrono::seconds(15)))
      << "the statement runs on after its stop";
  EXPECT_EQ(next, "2");
  EXPECT_EQ(connection->get_status(), DBStatus::Opened);
}

TEST_F(StoppingStatements, CloseNeverWaitsForARunningStatement) {
  auto connection = open();
  std::shared_ptr<AsyncResult<std::int64_t>> outcome;
  connection->execute_no_query_async("DO SLEEP(120)", [&](const auto& result) { outcome = result; });
  ASSERT_TRUE(iterate_until([&] { return busy_on_server(*connection); }));
  const auto start = Clock::now();
  connection->close();
  // Five seconds is generous for closing, yet far below the 120 that waiting for the statement
  // would take.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(connection->get_status(), DBStatus::Closed);
  // The interrupted call still gets its answer, as a failure, but the main loop has to run for the
  // callback to be reached.
  ASSERT_TRUE(iterate_until([&] { return outcome != nullptr; }));
  EXPECT_TRUE(outcome->failed());
  // Closed is closed: it opens again as any other.
  connection->reopen();
  EXPECT_EQ(connection->execute_as_scalar("SELECT 3")->to_string(), "3");
}

TEST_F(StoppingStatements, AServerThatStopsAnsweringIsLeftOnThisSide) {
  orvandel::tests::StallProxy proxy(account().host, account().port);
  auto server = profile_through(proxy);
  auto stopped = open(server);
  auto closed = open(server);
  std::shared_ptr<AsyncResult<orvandel::model::data::ValuePtr>> stopped_outcome, closed_outcome;
  // A sleep of 0.3 seconds is over well within the 600 milliseconds waited below, so a missing
  // answer is due to the stalled proxy and not to a slow statement.
  stopped->execute_as_scalar_async("SELECT SLEEP(0.3)", [&](const auto& result) { stopped_outcome = result; });
  closed->execute_as_scalar_async("SELECT SLEEP(0.3)", [&](const auto& result) { closed_outcome = result; });
  proxy.stall();
  // The answers never come back.
  orvandel::tests::iterate_for(std::chrono::milliseconds(600));
  ASSERT_FALSE(stopped_outcome || closed_outcome);

  auto start = Clock::now();
  closed->close();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(closed->get_status(), DBStatus::Closed);

  // The server cannot be reached to stop the statement either: after the stopping connection's
  // time-out the statement's own connection is cut.
  start = Clock::now();
  stopped->kill_query();
  ASSERT_TRUE(iterate_until([&] { return stopped_outcome && closed_outcome; }, std::chrono::seconds(20)));
  // The stop may use up its whole time-out before the connection is cut; the five seconds on top
  // are slack for a slow machine.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(MySQLConnection::STOP_TIMEOUT + 5));
  EXPECT_TRUE(stopped_outcome->failed());
  // Failed, where a kill that reaches the server leaves Opened: here the statement's own
  // connection was given up to end the wait.
  EXPECT_EQ(stopped->get_status(), DBStatus::Failed);
}

TEST_F(StoppingStatements, AProfileReadTimeOutReachesTheConnection) {
  auto server = profile();
  server->set_options("READ_TIMEOUT=1");
  auto connection = open(server);
  // The statement would sleep for 30 seconds, so an error inside 10 shows that the option in the
  // profile took effect. The session is not usable afterwards, hence Failed.
  const auto start = Clock::now();
  EXPECT_THROW(connection->execute_as_scalar("SELECT SLEEP(30)"), Glib::Error);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(connection->get_status(), DBStatus::Failed);
}

}  // namespace
}  // namespace mysql_connection_stop_server_test
