/*
 * Runs scripts through the worker that executes them, without any dialog, and checks its progress
 * record and what reached the server. A test writes the script to a file, starts a host on it and
 * polls the shared record under the shared lock until it is marked finished. Counting, DELIMITER
 * blocks, errors, byte progress, stopping and unreadable files are covered. The last of these
 * partly call the worker's function directly on the test's own thread.
 */
#include "interface/executor/thread_run_host.hpp"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::executor::thread_run_host_server_test {
namespace {

class ThreadRunHostServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // An ASSERT that failed in the base SetUp does not leave this function, and without a server
    // there is nothing to connect to.
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), "run-host-test"), nullptr);
    char* folder = g_dir_make_tmp("orvandel-runner-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    m_folder = folder;
    g_free(folder);
  }
  // The connection is closed before the base class takes the database away. The null and empty
  // checks allow for a SetUp that ended early, and the folder must be emptied before g_rmdir
  // accepts it.
  void TearDown() override {
    if (m_connection) m_connection->close();
    if (!m_folder.empty()) {
      Glib::Dir dir(m_folder);
      for (const auto& name : dir) g_remove(Glib::build_filename(m_folder, name).c_str());
      g_rmdir(m_folder.c_str());
    }
    ServerTest::TearDown();
  }

  std::shared_ptr<ThreadRunHost> start(const std::string& script, bool continue_on_error = true,
                                       const std::string& encoding = "UTF-8") {
    // Every run overwrites the same file and replaces m_progress and m_lock, so the previous run
    // must have ended before the next is started. The host is returned for tests that need to stop
    // it.
    const std::string path = Glib::build_filename(m_folder, "script.sql");
    std::ofstream(path, std::ios::binary) << script;
    m_progress = vossa::contracts::ThreadProgress::create();
    m_lock = std::make_shared<std::recursive_mutex>();
    auto host = ThreadRunHost::create(m_progress, m_lock, m_connection, Gio::File::create_for_path(path), encoding,
                                      continue_on_error);
    host->run();
    return host;
  }

  // Waits up to `limit` for the started run to end.
  bool finished(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return tests::iterate_until(
        [&] {
          // The lock is held for a single look at the flag and released between polls, so the
          // worker can go on updating the record.
          std::lock_guard guard(*m_lock);
          return m_progress->finished;
        },
        limit);
  }

  // Runs `script` (bytes as given) to its end on the worker and returns the progress record.
  std::shared_ptr<vossa::contracts::ThreadProgress> run(const std::string& script, bool continue_on_error = true,
                                                        const std::string& encoding = "UTF-8") {
    // The returned host is dropped at once, so a run has to finish without its caller holding on
    // to it.
    start(script, continue_on_error, encoding);
    // Once the flag has been seen under the lock the run is over, and callers read the record
    // without locking.
    EXPECT_TRUE(finished());
    return m_progress;
  }

  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::string m_folder;
  std::shared_ptr<vossa::contracts::ThreadProgress> m_progress;
  std::shared_ptr<std::recursive_mutex> m_lock;
};

// The cases share one database and build on each other: the second drops the table that the first
// created, so their order matters. The empty piece between two semicolons is not counted, which
// leaves 2 in each case.
TEST_F(ThreadRunHostServer, CountsStatementsAsTheSplitterCutsThem) {
  struct Case {
    const char* script;
    std::uint64_t total;
  } cases[] = {
      {"CREATE TABLE a (id INT);;INSERT INTO a VALUES (1);", 2},
      {"DROP TABLE a;;CREATE TABLE a (id INT);\n", 2},
      {"DROP TABLE a;\nCREATE TABLE a (id INT)", 2},
  };
  for (const auto& c : cases) {
    auto progress = run(c.script);
    EXPECT_EQ(progress->total, c.total) << c.script;
    EXPECT_EQ(progress->processed, c.total) << c.script;
    EXPECT_EQ(progress->error, 0u) << c.script << (progress->messages.empty() ? "" : progress->messages.front());
  }
}

TEST_F(ThreadRunHostServer, RunsDelimiterBlocksWhole) {
  auto progress =
      run("CREATE TABLE t (v VARCHAR(20));\n"
          "DELIMITER $$\n"
          "CREATE PROCEDURE fill()\nBEGIN\n  INSERT INTO t VALUES ('a;b');\n  INSERT INTO t VALUES ('c');\nEND$$\n"
          "DELIMITER ;\n"
          "CALL fill();\n");
  // Table, procedure and call make three; split at the semicolons in its body, the procedure would
  // give more and fail. The two rows prove that both inserts inside it ran.
  EXPECT_EQ(progress->total, 3u);
  EXPECT_EQ(progress->error, 0u) << (progress->messages.empty() ? "" : progress->messages.front());
  EXPECT_EQ(sql("SELECT v FROM t ORDER BY v"), "a;b\nc\n");
}

TEST_F(ThreadRunHostServer, FailingStatementContinuesOrStops) {
  // By default a failing statement is logged and the run goes on: 3 statements, 1 error, and the
  // row from the last one is there.
  auto going_on = run("CREATE TABLE c (id INT);\nINSERT INTO missing VALUES (1);\nINSERT INTO c VALUES (1);\n");
  EXPECT_EQ(going_on->total, 3u);
  EXPECT_EQ(going_on->error, 1u);
  ASSERT_EQ(going_on->messages.size(), 1u);
  EXPECT_NE(going_on->messages.front().find("INSERT INTO missing VALUES (1)\n===>"), std::string::npos);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM c"), "1\n");

  // Secrets stay out of the log.
  auto secret = run("CREATE USER 'x'@'%' IDENTIFIED BY 'hush' WITH NOTHING;\n");
  ASSERT_EQ(secret->messages.size(), 1u);
  EXPECT_EQ(secret->messages.front().find("hush"), std::string::npos) << secret->messages.front();
  EXPECT_NE(secret->messages.front().find("IDENTIFIED BY '***'"), std::string::npos) << secret->messages.front();

  auto stopped = run("INSERT INTO missing VALUES (1);\nINSERT INTO c VALUES (2);\n", false);
  // Statements are counted as they are reached, so the second is missing from the total. The
  // messages are two here, against one for the same failure in a run that continues.
  EXPECT_EQ(stopped->total, 1u);
  EXPECT_EQ(stopped->error, 1u);
  EXPECT_EQ(stopped->messages.size(), 2u);
  // Still the one row from the first run, so the insert of 2 was not executed.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM c"), "1\n");
}

TEST_F(ThreadRunHostServer, ProgressIsBytesOfTheFile) {
  // The file's own bytes count, also when they are converted on the way.
  const std::string latin1 = "CREATE TABLE b (v VARCHAR(10));\nINSERT INTO b VALUES ('\xe9t\xe9');\n\n";
  for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
    // Read as ISO-8859-1, each of the two E9 bytes becomes two bytes of UTF-8. A count of
    // converted text would thus end 2 above the file's size. The blank line at the end counts as
    // done too.
    auto progress = run(latin1, true, encoding);
    EXPECT_EQ(progress->bytes_total, latin1.size()) << encoding;
    EXPECT_EQ(progress->bytes_done, latin1.size()) << encoding;
    // The next encoding runs the same CREATE TABLE, which would fail if the table were left.
    sql("DROP TABLE b");
  }

  // A run that fails to the end stops short of it.
  auto stopped = run("SELECT 1;\nSELECT * FROM missing;\nSELECT 2;\n", false);
  // The failed statement counts as passed: 10 + 23 = 33 bytes out of 43, with the last line
  // untouched.
  EXPECT_EQ(stopped->bytes_done, std::string("SELECT 1;\nSELECT * FROM missing;\n").size());
}

// A stop ends the run within a second, whether a long statement or a stream of short ones runs,
// and leaves no statement of the run on the server.
TEST_F(ThreadRunHostServer, StopEndsTheRunWithinASecond) {
  // Asked before the runs, while the connection is idle; it identifies the run's own session in
  // the server's process list.
  const std::string id = m_connection->execute_as_scalar("SELECT CONNECTION_ID()")->to_string();
  const std::string ours_running =
      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id + " AND COMMAND = 'Query'";
  std::string many = "CREATE TABLE m (id INT);\n";
  // Enough statements that the run is still busy when the stop comes, since the test waits for
  // only a little over 100 of them.
  for (int i = 0; i < 200000; ++i) many += "INSERT INTO m VALUES (" + std::to_string(i) + ");\n";
  struct Case {
    const char* name;
    std::string script;
    std::function<bool()> under_way;
  } cases[] = {
      {"long statement", "DO 1;\nDO SLEEP(60);\nDO 2;\n",
       [&] {
         return sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'DO SLEEP(60)%'") == "1\n";
       }},
      {"many statements", many,
       [&] {
         std::lock_guard guard(*m_lock);
         // The worker updates this count during the run, so it is read under the lock.
         return m_progress->processed > 100;
       }},
  };
  // Both cases use the same connection, so the second also shows that a stopped run leaves it fit
  // for another.
  for (const auto& c : cases) {
    auto host = start(c.script);
    ASSERT_TRUE(tests::iterate_until(c.under_way)) << c.name;
    const auto stop = std::chrono::steady_clock::now();
    host->stop();
    EXPECT_TRUE(finished(std::chrono::seconds(1))) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(1)) << c.name;
    // The worker's end alone is not enough: a sleep that was merely abandoned would still be
    // listed here as a query of this session.
    EXPECT_EQ(sql(ours_running), "0\n") << c.name;
    // Taken only after the wait, because holding it while polling would keep the worker from
    // recording its end.
    std::lock_guard guard(*m_lock);
    EXPECT_LT(m_progress->bytes_done, m_progress->bytes_total) << c.name;
    ASSERT_FALSE(m_progress->messages.empty()) << c.name;
    EXPECT_NE(m_progress->messages.back().find("Stopped by the user"), std::string::npos) << c.name;
  }
}

TEST_F(ThreadRunHostServer, ReadFailuresStopTheRun) {
  // A script that cannot be converted counts one error and stops, whatever the switch says.
  std::string utf16;
  // For ASCII, UTF-16LE is the character followed by a zero byte. The lone byte added below leaves
  // half a unit, which cannot be converted.
  for (char c : std::string("CREATE TABLE d (id INT);\n")) utf16 += std::string{c, '\0'};
  auto bad = run(utf16 + '\xff', true, "UTF-16LE");
  EXPECT_EQ(bad->error, 1u);
  EXPECT_EQ(bad->total, 1u);
  EXPECT_TRUE(bad->finished);

  auto latin1 = run("CREATE TABLE e (v VARCHAR(10));\nINSERT INTO e VALUES ('caf\xe9');\n", true, "ISO-8859-1");
  EXPECT_EQ(latin1->error, 0u) << (latin1->messages.empty() ? "" : latin1->messages.front());
  // E9 in the file comes back as C3 A9, so the text was converted on its way to the server and not
  // passed through as raw bytes.
  EXPECT_EQ(sql("SELECT v FROM e"), "caf\xc3\xa9\n");

  auto missing = vossa::contracts::ThreadProgress::create();
  auto lock = std::make_shared<std::recursive_mutex>();
  // Calling thread_func directly runs everything on this thread, so the record is complete on
  // return and needs neither polling nor the lock.
  ThreadRunHost::create(missing, lock, m_connection, Gio::File::create_for_path(m_folder + "/none.sql"), "UTF-8", true)
      ->thread_func();
  EXPECT_TRUE(missing->finished);
  EXPECT_EQ(missing->total, 0u);
  EXPECT_EQ(missing->messages.size(), 1u);

  // A pipe no writer opens would hold the run where Stop cannot reach it: it is refused by name.
  const std::string pipe = m_folder + "/waiting.sql";
  // Opening a pipe for reading normally blocks until a writer appears. As the call below runs on
  // the test's thread, such an open would hang the test itself. TearDown removes the pipe with the
  // other files.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto waiting = vossa::contracts::ThreadProgress::create();
  ThreadRunHost::create(waiting, lock, m_connection, Gio::File::create_for_path(pipe), "UTF-8", true)->thread_func();
  EXPECT_TRUE(waiting->finished);
  ASSERT_EQ(waiting->messages.size(), 1u);
  EXPECT_NE(waiting->messages.front().find(pipe + " is not a regular file"), std::string::npos)
      << waiting->messages.front();
}

}  // namespace
}  // namespace orvandel::interface::executor::thread_run_host_server_test
