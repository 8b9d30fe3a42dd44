// A builder's statements run until the server refuses one, and the refusal leaves nothing behind:
// the session's SQL mode and time zone as they were, and an object dropped to be made anew made
// again as it was.

#include "vossa/supports/database/statement_run.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "marnel/data/value_object.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::vossa::supports::database::statement_run_server_test {
namespace {

using model::meta::MetaTrigger;

class StatementRunServer : public tests::ConnectionServerTest {
protected:
  void SetUp() override {
    ConnectionServerTest::SetUp();
    if (HasFatalFailure()) return;
    sql("CREATE TABLE t (a INT, b VARCHAR(10));"
        "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.b = 'old';");
    m_connection->execute_no_query("SET SESSION sql_mode = 'STRICT_TRANS_TABLES', time_zone = '+01:00'");
  }

  std::string session(const std::string& variable) {
    auto value = m_connection->execute_as_scalar("SELECT @@session." + variable);
    return value ? value->to_string() : "";
  }
  std::string stored(const std::string& what) {
    return sql("SELECT " + what +
               " FROM information_schema.TRIGGERS "
               "WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME = 'tr'");
  }

  // The trigger `tr` of `t` with `body`, made in ANSI_QUOTES.
  std::shared_ptr<MetaTrigger> trigger(const std::string& body) {
    auto made = MetaTrigger::create_with_names(database(), database(), "tr");
    made->set_target("t");
    made->set_timing("BEFORE");
    made->set_event("INSERT");
    made->set_body(body);
    made->set_attribute("SQL_MODE", "ANSI_QUOTES");
    return made;
  }
};

TEST_F(StatementRunServer, ARefusedStatementLeavesTheSessionAsItWas) {
  auto builder = m_connection->builder();
  StatementRun run(*m_connection, *builder);
  // The body names a column the table lacks: the server refuses it within its SQL mode.
  auto refused = trigger("SET NEW.nope = 1");
  auto statements = builder->create_statements(*refused, true);
  ASSERT_EQ(statements.size(), 4u);
  statements.insert(statements.begin(), "DROP TRIGGER tr");
  const auto outcome = run.run(statements);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.applied, 3u);
  EXPECT_EQ(session("sql_mode"), "STRICT_TRANS_TABLES");
  EXPECT_EQ(stored("ACTION_STATEMENT"), "");

  // So does an event whose schedule the server refuses in its own time zone and mode.
  auto event = model::meta::MetaEvent::create_with_names(database(), database(), "e");
  event->set_schedule("EVERY 0 DAY");
  event->set_body("DELETE FROM t");
  event->set_attribute("TIME_ZONE", "+05:00");
  event->set_attribute("SQL_MODE", "ANSI_QUOTES");
  EXPECT_THROW(run.execute(builder->create_statements(*event, true)), Glib::Error);
  EXPECT_EQ(session("sql_mode"), "STRICT_TRANS_TABLES");
  EXPECT_EQ(session("time_zone"), "+01:00");

  // And the same statements that succeed end with the session's own settings too.
  run.execute(builder->create_statements(*trigger("SET NEW.b = \"new\""), true));
  EXPECT_EQ(session("sql_mode"), "STRICT_TRANS_TABLES");
  EXPECT_EQ(stored("SQL_MODE"), "ANSI_QUOTES\n");
}

// A statement that drops an object before another makes it anew: when the second is refused, the
// object is made again as it was and the outcome says so; when the failure comes after the object
// was made anew, that one stays and nothing is said.
TEST_F(StatementRunServer, AnObjectDroppedToBeMadeAnewIsMadeAgainWhenTheNewIsRefused) {
  auto builder = m_connection->builder();
  StatementRun run(*m_connection, *builder);
  auto loaded = trigger("SET NEW.b = 'old'");
  loaded->set_attribute("SQL_MODE", "");
  const std::string drop = builder->delete_statements(*loaded).front();
  const StatementRun::Undo undo{drop, "tr", builder->create_statements(*loaded, true), {}};

  auto statements = builder->create_statements(*trigger("SET NEW.nope = 1"), true);
  statements.insert(statements.begin(), drop);
  auto outcome = run.run(statements, {undo});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.restored, std::vector<std::string>{"tr"});
  EXPECT_TRUE(outcome.lost.empty());
  EXPECT_EQ(stored("ACTION_STATEMENT"), "SET NEW.b = 'old'\n");
  EXPECT_EQ(session("sql_mode"), "STRICT_TRANS_TABLES");

  statements = builder->create_statements(*trigger("SET NEW.b = 'new'"), true);
  statements.insert(statements.begin(), drop);
  statements.push_back("SELECT nope FROM t");
  outcome = run.run(statements, {undo});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.applied, statements.size() - 1);
  EXPECT_TRUE(outcome.restored.empty());
  EXPECT_TRUE(outcome.lost.empty());
  EXPECT_EQ(stored("ACTION_STATEMENT"), "SET NEW.b = 'new'\n");

  // Nothing dropped, nothing made again.
  outcome = run.run({"SELECT nope FROM t"}, {undo});
  EXPECT_TRUE(outcome.error);
  EXPECT_TRUE(outcome.restored.empty());
}

// The settings saved around an object's statement are kept by the runner, not in the session's user
// variables, which a statement between may set: whether the run ends well or at a refusal, the
// session's own mode and time zone come back.
TEST_F(StatementRunServer, TheSessionComesBackWhenAStatementSetsTheSavedVariables) {
  auto builder = m_connection->builder();
  StatementRun run(*m_connection, *builder);
  const std::vector<std::string> around = {"SET @saved_sql_mode = @@session.sql_mode",
                                           "SET @saved_time_zone = @@session.time_zone",
                                           "SET sql_mode = 'ANSI_QUOTES'",
                                           "SET time_zone = '+05:00'",
                                           "SET @saved_sql_mode = 'ANSI', @saved_time_zone = '-03:00'",
                                           "",
                                           "SET time_zone = @saved_time_zone",
                                           "SET sql_mode = @saved_sql_mode"};
  for (const char* middle : {"SELECT 1", "SELECT nope FROM t"}) {
    SCOPED_TRACE(middle);
    auto statements = around;
    statements[5] = middle;
    const auto outcome = run.run(statements);
    EXPECT_EQ(static_cast<bool>(outcome.error), std::string(middle) != "SELECT 1");
    EXPECT_EQ(session("sql_mode"), "STRICT_TRANS_TABLES");
    EXPECT_EQ(session("time_zone"), "+01:00");
  }
}

// A session's time zone named with a quote and a backslash is put back as it was, whichever mode
// the statements between leave backslashes in.
TEST_F(StatementRunServer, ATimeZoneNamedWithAQuoteComesBack) {
  // A zone's name holds 64 characters at most; the test database's number keeps it apart.
  const std::string zone = "Orvandel/" + database().substr(database().rfind('_') + 1) + "'s\\zone";
  auto quoted = [&] {
    std::string text = "'";
    for (char c : zone) text += c == '\'' ? std::string("''") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text + "'";
  };
  sql("INSERT INTO mysql.time_zone (Use_leap_seconds) VALUES ('N'); SET @z = LAST_INSERT_ID(); "
      "INSERT INTO mysql.time_zone_name VALUES (" +
      quoted() +
      ", @z); "
      "INSERT INTO mysql.time_zone_transition_type (Time_zone_id, Transition_type_id, `Offset`, Is_DST, Abbreviation) "
      "VALUES (@z, 0, 3600, 0, 'OTZ')");
  const std::string name = quoted();
  struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
  } drop{[this, name] {
    sql("SELECT Time_zone_id INTO @z FROM mysql.time_zone_name WHERE Name = " + name +
        "; DELETE FROM mysql.time_zone_transition_type WHERE Time_zone_id = @z; "
        "DELETE FROM mysql.time_zone WHERE Time_zone_id = @z; DELETE FROM mysql.time_zone_name WHERE Time_zone_id = "
        "@z");
  }};
  m_connection->execute_no_query("SET time_zone = " + quoted());
  ASSERT_EQ(session("time_zone"), zone);

  auto builder = m_connection->builder();
  StatementRun run(*m_connection, *builder);
  for (const char* mode : {"ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"})
    for (const char* middle : {"SELECT 1", "SELECT nope FROM t"}) {
      SCOPED_TRACE(std::string(mode) + " " + middle);
      // As an event's script runs: its zone saved and put back inside its own mode.
      const auto outcome = run.run(
          {"SET @saved_sql_mode = @@session.sql_mode", std::string("SET sql_mode = '") + mode + "'",
           "SET @saved_time_zone = @@session.time_zone", "SET time_zone = '+05:00'", "SET @saved_time_zone = '-03:00'",
           middle, "SET time_zone = @saved_time_zone", "SET sql_mode = @saved_sql_mode"});
      EXPECT_EQ(static_cast<bool>(outcome.error), std::string(middle) != "SELECT 1");
      EXPECT_EQ(session("time_zone"), zone);
      EXPECT_EQ(session("sql_mode"), "STRICT_TRANS_TABLES");
    }
}

}  // namespace
}  // namespace orvandel::vossa::supports::database::statement_run_server_test
