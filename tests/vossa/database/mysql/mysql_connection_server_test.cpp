/*
 * Exercises a MySQL connection against a live MariaDB server: opening, closing and reopening, the
 * synchronous and asynchronous ways to run SQL, the errors they report, use from several threads,
 * and scripts. The fixture holds one connection and counts its opened and closed signals. A
 * synchronous call returns its outcome or throws; an asynchronous one runs on a worker and passes
 * an AsyncResult to a callback on the main loop, where the matching finish call yields the value
 * or throws the error. Callbacks write into the test's locals, so the loop has to be pumped until
 * they have arrived.
 */
#include "vossa/supports/database/mysql/mysql_connection.hpp"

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
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/supports/database/mysql/mysql_inspector.hpp"

namespace mysql_connection_server_test {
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
    // Without this check a fatal failure in the base SetUp would not stop the lines below.
    if (HasFatalFailure()) return;
    m_connection = MySQLConnection::create();
    // Connected before any test opens the connection, so m_opened counts from the first open.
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

  // Compares whole lines, not parts of them: "affected rows: 3" does not match a line that says
  // 30.
  bool logged(const std::string& message) const {
    const auto lines = m_log.messages();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
  }

  // The Glib::Error a call throws; fails the test when it throws none.
  static Glib::Error failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const Glib::Error& error) {
      // Returned as a plain Glib::Error, so domain, code and message are kept, but not what a
      // derived error adds.
      return error;
    }
    // A fatal assertion is not possible in a function that returns a value, so the failure is
    // recorded and a placeholder with code 0 goes back to the caller.
    ADD_FAILURE() << "no error";
    return Glib::Error(g_quark_from_static_string("none"), 0, "");
  }

  // Declared before the connection so that it is destroyed after it.
  ServerLog m_log;
  std::shared_ptr<MySQLConnection> m_connection;
  int m_opened = 0;
  int m_closed = 0;
};

TEST_F(MySQLConnectionServer, OpensClosesAndReopensWithItsSignals) {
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
  // The cast gives null for an inspector of another type, which the assertion catches before the
  // flag is read.
  auto inspector = std::dynamic_pointer_cast<MySQLInspector>(m_connection->inspector());
  ASSERT_TRUE(inspector);
  EXPECT_TRUE(inspector->get_mariadb());
  // Two calls return the same object: the statement is built once and kept.
  EXPECT_EQ(m_connection->statement(), m_connection->statement());
  EXPECT_TRUE(logged("SQL: select version();"));
  EXPECT_TRUE(logged("update_version: " + m_connection->get_version()));

  // Put in while open, to show below that close() empties the cache.
  m_connection->cache()->append("k", "v");
  m_connection->close();
  EXPECT_EQ(m_connection->get_status(), DBStatus::Closed);
  EXPECT_EQ(m_closed, 1);
  EXPECT_FALSE(m_connection->cache()->lookup("k"));
  // The version is kept after close.
  EXPECT_GE(m_connection->get_major_version(), 10u);

  // Takes no profile: the one from the earlier open is used again, which the query for the current
  // database confirms.
  m_connection->reopen();
  EXPECT_EQ(m_connection->get_status(), DBStatus::Opened);
  EXPECT_EQ(m_opened, 2);
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT DATABASE()")->to_string(), database());
  m_connection->close();
  EXPECT_EQ(m_closed, 2);
}

TEST_F(MySQLConnectionServer, RunsEverySynchronousForm) {
  open();
  // A CREATE TABLE affects no rows, so the count is 0; the INSERT below counts its three.
  EXPECT_EQ(m_connection->execute_no_query("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"), 0);
  EXPECT_EQ(m_connection->execute_no_query("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 3);
  EXPECT_TRUE(logged("affected rows: 3"));

  auto rows = m_connection->execute_as_model("SELECT id, name FROM t ORDER BY id");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->get_n_rows(), 3u);
  // The arguments are column, then row, both from 0: column 1 is the name and row 2 the third row,
  // "c".
  EXPECT_EQ(rows->get_text_at(1, 2).value_or(""), "c");

  EXPECT_EQ(m_connection->execute_as_scalar("SELECT name FROM t WHERE id = 2")->to_string(), "b");

  // A script gives one result per statement, in order. The SELECT yields a table and the UPDATE a
  // plain value, here "2" for the rows with ids 2 and 3.
  auto results = m_connection->execute("SELECT * FROM t; UPDATE t SET name = 'z' WHERE id > 1");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::get<Glib::RefPtr<TableModel>>(results[0])->get_n_rows(), 3u);
  EXPECT_EQ(std::get<ValuePtr>(results[1])->to_string(), "2");
  const auto lines = m_log.messages();
  const auto script =
      std::find(lines.begin(), lines.end(), "SQL: SELECT * FROM t; UPDATE t SET name = 'z' WHERE id > 1");
  ASSERT_NE(script, lines.end());
  // The checks below read the two lines after the script's own, so at least three must be left
  // from there to the end.
  ASSERT_GE(lines.end() - script, 3);
  EXPECT_EQ(script[1], "affected rows: 3");
  EXPECT_EQ(script[2], "affected rows: true");

  // The reader stands before the first row: read() moves on by one and returns false after the
  // last. The names are a, z, z because the script above renamed rows 2 and 3.
  auto reader = m_connection->execute_reader("SELECT name FROM t ORDER BY id");
  std::vector<std::string> names;
  while (reader->read()) names.push_back(reader->get_value(0)->to_string());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "z", "z"}));
  EXPECT_TRUE(logged("affected rows: 0"));

  EXPECT_EQ(m_connection->transaction(), 1);
  m_connection->execute_no_query("DELETE FROM t");
  m_connection->rollback();
  // The DELETE had emptied the table inside the transaction, and the rollback brings the three
  // rows back.
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT COUNT(*) FROM t")->to_string(), "3");
}

TEST_F(MySQLConnectionServer, RunsEveryAsynchronousFormOnAWorkerAndFinishesOnTheMainLoop) {
  open();
  m_connection->execute_no_query("CREATE TABLE t (id INT PRIMARY KEY)");
  m_connection->execute_no_query("INSERT INTO t VALUES (1), (2)");
  const auto main_thread = std::this_thread::get_id();
  int done = 0;
  // Shared by the four callbacks. A plain counter is enough, as they are expected on the main
  // thread, which this checks.
  auto on_main = [&] {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    ++done;
  };
  // The calls run in whatever order their workers take the lock: each reads only rows the others
  // leave alone.
  std::int64_t inserted = -1;
  Glib::RefPtr<TableModel> rows;
  ValuePtr count;
  IConnection::Results results;
  m_connection->execute_no_query_async("INSERT INTO t VALUES (3), (4)", [&](const auto& result) {
    on_main();
    inserted = m_connection->execute_no_query_finish(result);
  });
  // The filter leaves out ids 3 and 4, so the answer is two rows whether the INSERT has run yet or
  // not.
  m_connection->execute_as_model_async("SELECT id FROM t WHERE id <= 2 ORDER BY id", [&](const auto& result) {
    on_main();
    rows = m_connection->execute_as_model_finish(result);
  });
  m_connection->execute_as_scalar_async("SELECT COUNT(*) FROM t WHERE id <= 2", [&](const auto& result) {
    on_main();
    count = m_connection->execute_as_scalar_finish(result);
  });
  // No row has id 100: the DELETE gives the second result, "0", without disturbing the other
  // calls.
  m_connection->execute_async("SELECT id FROM t WHERE id <= 2; DELETE FROM t WHERE id = 100", [&](const auto& result) {
    on_main();
    results = m_connection->execute_finish(result);
  });
  ASSERT_TRUE(iterate_until([&] { return done == 4; }));
  EXPECT_EQ(inserted, 2);
  ASSERT_TRUE(rows && count);
  EXPECT_EQ(rows->get_n_rows(), 2u);
  EXPECT_EQ(count->to_string(), "2");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(std::get<ValuePtr>(results[1])->to_string(), "0");
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT COUNT(*) FROM t")->to_string(), "4");

  // The array stays valid after the connection has gone.
  std::weak_ptr<MySQLConnection> gone = m_connection;
  m_connection->close();
  m_connection.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(std::get<Glib::RefPtr<TableModel>>(results[0])->get_n_rows(), 2u);
}

TEST_F(MySQLConnectionServer, ASleepingStatementLeavesTheMainLoopRunning) {
  open();
  int ticks = 0;
  gint64 longest_gap = 0, last = g_get_monotonic_time();
  // g_timeout_add takes a C function pointer, which a capturing lambda cannot become, so pointers
  // to the locals travel through the data argument.
  struct Ticker {
    int* ticks;
    gint64* gap;
    gint64* last;
  } ticker{&ticks, &longest_gap, &last};
  const guint timer = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Ticker*>(data);
        // Monotonic time in microseconds. The longest distance between two ticks shows how long
        // the main loop was kept from running.
        const gint64 now = g_get_monotonic_time();
        *t->gap = std::max(*t->gap, now - *t->last);
        *t->last = now;
        ++*t->ticks;
        // Keeps the timer alive until it is removed by its id.
        return G_SOURCE_CONTINUE;
      },
      &ticker);
  ValuePtr slept;
  bool done = false;
  m_connection->execute_as_scalar_async("SELECT SLEEP(1)", [&](const auto& result) {
    slept = m_connection->execute_as_scalar_finish(result);
    done = true;
  });
  // A non-fatal check on purpose: after a time-out the test must still go on to remove the timer,
  // whose callback writes to locals of this function.
  EXPECT_TRUE(iterate_until([&] { return done; }, std::chrono::seconds(5)));
  g_source_remove(timer);
  ASSERT_TRUE(slept);
  EXPECT_EQ(slept->to_string(), "0");
  // A second of 10 ms ticks; generous bounds for a busy machine.
  EXPECT_GE(ticks, 40);
  // Half a second. A loop blocked for the whole statement would show a gap of about 1000000.
  EXPECT_LT(longest_gap, 500000);
}

TEST_F(MySQLConnectionServer, FailuresCarryTheDefaultDomainAndTheServersCodeAndMessage) {
  open();
  const std::string sql = "SELECT * FROM missing_table";
  // The name next to a call is printed when a check fails, as the five share one loop.
  const std::vector<std::pair<const char*, std::function<void()>>> sync_calls = {
      {"execute_no_query", [&] { m_connection->execute_no_query(sql); }},
      {"execute_as_model", [&] { m_connection->execute_as_model(sql); }},
      {"execute_as_scalar", [&] { m_connection->execute_as_scalar(sql); }},
      {"execute", [&] { m_connection->execute(sql); }},
      {"execute_reader", [&] { m_connection->execute_reader(sql); }},
  };
  for (const auto& [name, call] : sync_calls) {
    const auto error = failure(call);
    // GLib gives equal strings the same quark, so this compares the domain by name.
    EXPECT_EQ(error.domain(), g_quark_from_static_string("default")) << name;
    // 1146 is the server's code for a table that does not exist.
    EXPECT_EQ(error.code(), 1146) << name;
    EXPECT_NE(std::string(error.what()).find("missing_table"), std::string::npos) << name;
  }

  // The callbacks store their finish calls instead of making them, so the errors are thrown later,
  // inside failure(), and not through the main loop.
  std::vector<std::function<void()>> finishes;
  int done = 0;
  // Makes a callback for any of the finish methods. Both lambdas are generic because the methods
  // take AsyncResults of different types; the stored closure copies the result pointer and so
  // keeps the outcome alive.
  auto keep = [&](auto finish) {
    return [&, finish](const auto& result) {
      finishes.push_back([this, finish, result] { (m_connection.get()->*finish)(result); });
      ++done;
    };
  };
  m_connection->execute_no_query_async(sql, keep(&MySQLConnection::execute_no_query_finish));
  m_connection->execute_as_model_async(sql, keep(&MySQLConnection::execute_as_model_finish));
  m_connection->execute_as_scalar_async(sql, keep(&MySQLConnection::execute_as_scalar_finish));
  m_connection->execute_async(sql, keep(&MySQLConnection::execute_finish));
  ASSERT_TRUE(iterate_until([&] { return done == 4; }));
  for (const auto& finish : finishes) {
    const auto error = failure(finish);
    EXPECT_EQ(error.domain(), g_quark_from_static_string("default"));
    EXPECT_EQ(error.code(), 1146);
    EXPECT_NE(std::string(error.what()).find("missing_table"), std::string::npos);
  }
  const auto lines = m_log.messages();
  // Five synchronous and four asynchronous calls have failed by now; four lines with this prefix
  // are expected.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("failed: 1146 -> ", 0) == 0; }),
            4);
  // A failed statement of a script keeps the results of the statements before it.
  try {
    m_connection->execute("SELECT 1; SELECT * FROM missing_table");
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.code(), 1146);
    // The one result is that of SELECT 1, which ran before the failing statement.
    EXPECT_EQ(error.get_results().size(), 1u);
  }
}

TEST_F(MySQLConnectionServer, OpensAsynchronouslyAndEmitsOpenedOnTheMainLoopBeforeTheCallback) {
  const auto main_thread = std::this_thread::get_id();
  std::thread::id opened_on;
  // A second handler beside the fixture's counter, there to record the thread it is called on.
  m_connection->signal_opened().connect([&](IConnection&) { opened_on = std::this_thread::get_id(); });
  int opened_before_callback = -1;
  bool done = false;
  m_connection->open_async(profile(), nullptr, [&](const auto& result) {
    // Read before open_finish: a 1 shows that the signal came ahead of this callback.
    opened_before_callback = m_opened;
    m_connection->open_finish(result);
    done = true;
  });
  ASSERT_TRUE(iterate_until([&] { return done; }));
  EXPECT_EQ(opened_before_callback, 1);
  EXPECT_EQ(opened_on, main_thread);
  EXPECT_EQ(m_connection->get_status(), DBStatus::Opened);
  EXPECT_GE(m_connection->get_major_version(), 10u);

  m_connection->close();
  // Set back first, or the next wait would end at once on the old value.
  done = false;
  m_connection->reopen_async([&](const auto& result) {
    m_connection->reopen_finish(result);
    done = true;
  });
  ASSERT_TRUE(iterate_until([&] { return done; }));
  EXPECT_EQ(m_opened, 2);
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT 7")->to_string(), "7");
}

TEST_F(MySQLConnectionServer, AFailedOpenIsAFailureInEveryForm) {
  auto wrong = profile();
  wrong->set_password("not the password");
  const auto error = failure([&] { m_connection->open(wrong, nullptr); });
  // 1045 is the server's code for access denied.
  EXPECT_EQ(error.code(), 1045);
  EXPECT_EQ(m_connection->get_status(), DBStatus::Failed);

  // The callback stores the result and nothing else; a non-null pointer then ends the wait, and
  // open_finish can throw outside the loop.
  std::shared_ptr<AsyncResult<void>> result;
  m_connection->open_async(wrong, nullptr, [&](const auto& r) { result = r; });
  ASSERT_TRUE(iterate_until([&] { return result != nullptr; }));
  const auto async_error = failure([&] { m_connection->open_finish(result); });
  EXPECT_EQ(async_error.domain(), g_quark_from_static_string("default"));
  EXPECT_EQ(async_error.code(), 1045);
  // Neither of the two failed attempts may emit the opened signal.
  EXPECT_EQ(m_opened, 0);
  EXPECT_EQ(m_connection->get_status(), DBStatus::Failed);
  const auto lines = m_log.messages();
  // The text after the prefix comes from the failure itself, so only the start of the line, with
  // the code, is compared.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Failed to open connection: 1045 -> ", 0) == 0;
  }));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("SQL: Failed to open connection: ", 0) == 0;
  }));
}

TEST_F(MySQLConnectionServer, ThreadsSharingAConnectionNeverInterleaveTheirStatements) {
  open();
  // Each statement's answer must be its own: interleaved calls on one client handle would mix up
  // or break the answers.
  std::atomic<int> wrong{0};
  // The two threads use 100000 to 100299 and 200000 to 200299, and the asynchronous calls 0 to 19.
  // As no number occurs twice, an answer that belongs to another call cannot look right.
  auto hammer = [&](int base) {
    for (int i = 0; i < 300; ++i) {
      const int n = base + i;
      // An exception that leaves a thread's function ends the whole process, so a Glib::Error is
      // turned into a test failure here.
      try {
        // The remainder picks one of three forms in turn, so 300 rounds make 100 scalars, 100
        // tables and 100 scripts per thread.
        if (i % 3 == 0) {
          if (m_connection->execute_as_scalar("SELECT " + std::to_string(n))->to_string() != std::to_string(n)) ++wrong;
        } else if (i % 3 == 1) {
          auto rows = m_connection->execute_as_model("SELECT " + std::to_string(n) + ", 'x'");
          if (rows->get_text_at(0, 0).value_or("") != std::to_string(n)) ++wrong;
        } else {
          // Two statements in one call: another thread must not get in between their results.
          auto results = m_connection->execute("SELECT " + std::to_string(n) + "; DO 1");
          if (std::get<Glib::RefPtr<TableModel>>(results.at(0))->get_text_at(0, 0).value_or("") != std::to_string(n))
            ++wrong;
        }
      } catch (const Glib::Error& error) {
        ADD_FAILURE() << error.what();
        ++wrong;
      }
    }
  };
  // Both start at once, and the main thread queues its 20 calls meanwhile, so three sources
  // compete for the connection.
  std::thread first(hammer, 100000), second(hammer, 200000);
  int async_done = 0;
  for (int i = 0; i < 20; ++i)
    m_connection->execute_as_scalar_async("SELECT " + std::to_string(i), [&, i](const auto& result) {
      if (m_connection->execute_as_scalar_finish(result)->to_string() != std::to_string(i)) ++wrong;
      ++async_done;
    });
  // Joined before the next fatal assertion: leaving the function with a running std::thread would
  // end the process, and the threads also refer to its locals.
  first.join();
  second.join();
  ASSERT_TRUE(iterate_until([&] { return async_done == 20; }));
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

TEST_F(MySQLConnectionServer, RunsScriptsWithDelimiterLinesPieceByPiece) {
  open();
  // DELIMITER is an instruction to the client, not SQL. While it is $$, the semicolons in the
  // procedure's body do not end a statement, so the whole CREATE PROCEDURE is sent as one piece.
  auto results = m_connection->execute(
      "CREATE TABLE d (n INT);\n"
      "DELIMITER $$\n"
      "CREATE PROCEDURE fill(IN k INT) BEGIN\n  INSERT INTO d VALUES (k);\n  INSERT INTO d VALUES (k + 1);\nEND$$\n"
      "DELIMITER ;\n"
      "CALL fill(5); SELECT SUM(n) FROM d;");
  ASSERT_FALSE(results.empty());
  // The last result belongs to the SELECT; get_if gives null if it is not a table.
  auto sum = std::get_if<Glib::RefPtr<TableModel>>(&results.back());
  ASSERT_TRUE(sum && *sum);
  // fill(5) inserts 5 and 6, so the sum is 11.
  EXPECT_EQ((*sum)->get_text_at(0, 0).value_or(""), "11");

  // A failing piece reports its position among all the script's statements.
  try {
    m_connection->execute("DELIMITER //\nSELECT 1//\nSELECT * FROM missing_table//");
    FAIL() << "expected a failure";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.code(), 1146);
    EXPECT_EQ(e.get_results().size(), 1u);
    // Counted from 1, with the DELIMITER line left out: SELECT 1 is the first statement and the
    // failing one the second.
    EXPECT_EQ(e.get_statement(), 2);
    EXPECT_EQ(std::string(e.what()).rfind("Statement 2: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace mysql_connection_server_test
