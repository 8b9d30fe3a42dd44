/*
 * Gives the transfer tests a source and a target database, a connection to each, and helpers to
 * fill, run and compare them. SetUp() derives the target from the source's name, and TearDown()
 * undoes only what was set up, so it also works after a start that failed halfway. The SQL helpers
 * go through a separate client, while the two open connections are there for the engine under
 * test; run() ties it to a fresh progress record that the test reads afterwards.
 */
#pragma once

#include <memory>
#include <string>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/transform/itransform.hpp"

namespace orvandel::tests {

// A test with two databases of its own, the source (the fixture's database) and a target, and an open
// connection to each.
class TransformServerTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base class only leaves that function, so it has to be asked for here
    // before anything is built on it.
    if (HasFatalFailure()) return;
    // Set just before the database is created; while it is empty, TearDown() has no target to
    // drop.
    m_target = database() + "_t";
    sql("DROP DATABASE IF EXISTS `" + m_target + "`; CREATE DATABASE `" + m_target + "` CHARACTER SET utf8mb4");
    m_source_connection = open(database());
    m_target_connection = open(m_target);
  }

  void TearDown() override {
    // Accounts belong to the server and outlive a dropped database, so they are removed by name,
    // for the source and the target alike, since the script may have been loaded into either.
    if (m_accounts)
      sql("DROP USER IF EXISTS " + literal("cat_u`ser_" + database()) + "@'localhost'; DROP ROLE IF EXISTS " +
          literal("cat_r'ole_" + database()) + "; DROP ROLE IF EXISTS " + literal("cat_reader_" + database()) +
          "; DROP USER IF EXISTS " + literal("cat_u`ser_" + m_target) + "@'localhost'; DROP ROLE IF EXISTS " +
          literal("cat_r'ole_" + m_target) + "; DROP ROLE IF EXISTS " + literal("cat_reader_" + m_target) + ";");
    // Null if SetUp() stopped early. The connections are closed before the target they use is
    // dropped.
    if (m_source_connection) m_source_connection->close();
    if (m_target_connection) m_target_connection->close();
    if (!m_target.empty()) sql("DROP DATABASE IF EXISTS `" + m_target + "`");
    ServerTest::TearDown();
  }

  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> open(const std::string& initial) {
    auto connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(test_profile(account(), initial, m_log.uuid()), nullptr);
    return connection;
  }

  // Loads the catalogue fixture (which makes accounts: they are dropped after the test).
  void load_catalogue(const std::string& into) {
    // Set before the script runs, so accounts made by a script that then fails are dropped too.
    m_accounts = true;
    auto result =
        run_client(account(), into,
                   "source " + Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "support", "sql", "catalogue.sql"));
    ASSERT_TRUE(result.ok) << result.error;
  }

  // The shop sample in both databases.
  void load_shop_twice() {
    load_shop();
    auto loaded =
        run_client(account(), m_target, "source " + std::string(ORVANDEL_SOURCE_DIR) + "/scripts/sql/shop.sql");
    ASSERT_TRUE(loaded.ok) << loaded.error;
  }

  // Runs SQL in `in`.
  std::string sql_in(const std::string& in, const std::string& statements) {
    auto result = run_client(account(), in, statements);
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded and the output returned all the same.
    EXPECT_TRUE(result.ok) << statements << "\n" << result.error;
    return result.output;
  }

  // The CHECKSUM TABLE figure of a table.
  std::string checksum(const std::string& in, const std::string& table) {
    std::string output = sql_in(in, "CHECKSUM TABLE `" + table + "`");
    auto tab = output.find('\t');
    // The answer is the table's qualified name, a tab and the figure. The name differs between the
    // databases, so only the part after the tab is comparable; without a tab the whole output is
    // returned.
    return tab == std::string::npos ? output : output.substr(tab + 1);
  }

  // Runs the engine's handle() on a fresh progress record and returns the record.
  std::shared_ptr<vossa::contracts::ThreadProgress> run(vossa::transform::ITransform& engine) {
    // The run happens on the calling thread, so the record is complete when it is returned and can
    // be read without the lock.
    auto progress = vossa::contracts::ThreadProgress::create();
    engine.set_progress(progress);
    engine.handle();
    return progress;
  }

  static std::string lines(const vossa::contracts::ThreadProgress& progress) {
    std::string text;
    for (const auto& line : progress.messages) text += line + "\n";
    return text;
  }

  static std::string literal(const std::string& text) {
    std::string quoted = "'";
    // Doubles each single quote and leaves all else unchanged: it's becomes 'it''s'.
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  }

  const std::string& target() const { return m_target; }
  const std::shared_ptr<vossa::supports::database::mysql::MySQLConnection>& source_connection() const {
    return m_source_connection;
  }
  const std::shared_ptr<vossa::supports::database::mysql::MySQLConnection>& target_connection() const {
    return m_target_connection;
  }

private:
  // Its id goes into the profile of both connections.
  ServerLog m_log;
  std::string m_target;
  bool m_accounts = false;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_source_connection;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_target_connection;
};

}  // namespace orvandel::tests
