// Routines and triggers keep the SQL mode they were made with when a transfer copies them, and views
// come over as they are whatever the modes of the sessions that read and write them.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/transfer.hpp"

namespace transfer_sql_mode_server_test {
namespace {

using orvandel::vossa::transform::Transfer;
using orvandel::vossa::transform::TransformOptions;

// Adds one helper to the two-database fixture, so that a test names just the objects it wants
// copied.
class TransferSqlMode : public orvandel::tests::TransformServerTest {
protected:
  // The source database's schema copied to the target with the other `keys` (objects by name).
  std::shared_ptr<orvandel::vossa::contracts::ThreadProgress> transfer(TransformOptions keys) {
    // The map is taken by value, so these entries go into a private copy and replace any the
    // caller gave under the same keys.
    keys["OPTION|SOURCE|DATABASE"] = database();
    keys["SCHEMA|" + database() + "|MODE"] = "true";
    keys["SCHEMA|" + database() + "|NAME"] = target();
    auto engine = Transfer::create(std::make_shared<TransformOptions>(std::move(keys)));
    engine->set_server_source(source_connection());
    engine->set_server_target(target_connection());
    engine->initialize();
    return run(*engine);
  }
};

TEST_F(TransferSqlMode, RoutinesAndTriggersKeepTheirOwnSqlMode) {
  // Outside PIPES_AS_CONCAT, || is a logical OR, so both bodies give other results if their mode
  // is lost. The last statement puts the session back to its default.
  sql("CREATE TABLE t (id INT PRIMARY KEY, note VARCHAR(20));"
      "SET sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES';"
      "CREATE FUNCTION joined() RETURNS VARCHAR(10) DETERMINISTIC RETURN 'x' || 'y';"
      "CREATE TRIGGER t_note BEFORE INSERT ON t FOR EACH ROW SET NEW.note = 'n' || NEW.id;"
      "SET sql_mode = DEFAULT;");
  auto progress = transfer({{"TABLE|t|MODE", "true"}});
  ASSERT_EQ(progress->error, 0u) << lines(*progress);

  // Asks for the recorded modes and also runs the objects: the function must return xy, and
  // inserting id 7 must make the trigger write n7.
  const std::string modes =
      "SELECT SQL_MODE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE();"
      "SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE();"
      "SELECT joined(); INSERT INTO t (id) VALUES (7); SELECT note FROM t WHERE id = 7";
  EXPECT_EQ(sql_in(target(), modes), "PIPES_AS_CONCAT,ANSI_QUOTES\nPIPES_AS_CONCAT,ANSI_QUOTES\nxy\nn7\n");
}

TEST_F(TransferSqlMode, ViewsComeOverEqualWhateverTheModesOfBothSessions) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, note VARCHAR(20)); INSERT INTO t VALUES (1, 'a\"b'), (2, 'c\\\\');"
      "SET sql_mode = 'ANSI';"
      "CREATE ALGORITHM=MERGE SQL SECURITY INVOKER VIEW \"v\" AS SELECT \"id\", \"note\" || '!' AS \"shout\", "
      "substr(\"note\", 1, 1) AS \"first\" FROM \"t\" WHERE \"id\" > 0 WITH CHECK OPTION;"
      "SET sql_mode = DEFAULT;");
  // SHOW CREATE VIEW quotes names according to the session's mode, so a fixed mode makes the texts
  // of the two databases comparable.
  const std::string view = "SET sql_mode = ''; SHOW CREATE VIEW v; SELECT * FROM v";
  const std::string expected = sql_in(database(), view);
  // Makes sure the text to compare with holds the security clause at all; otherwise two equally
  // incomplete texts would pass.
  ASSERT_NE(expected.find("SQL SECURITY INVOKER"), std::string::npos) << expected;
  struct Case {
    const char* source;
    const char* target;
  } cases[] = {{"ANSI", "STRICT_TRANS_TABLES"}, {"ANSI_QUOTES", "ANSI"}, {"STRICT_TRANS_TABLES", "ORACLE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    sql_in(target(), "DROP VIEW IF EXISTS v; DROP TABLE IF EXISTS t");
    // The modes are set on the very connections the engine uses; sql_in() goes through a client of
    // its own and would not change them.
    source_connection()->execute_no_query(std::string("SET SESSION sql_mode = '") + c.source + "'");
    target_connection()->execute_no_query(std::string("SET SESSION sql_mode = '") + c.target + "'");
    // Read back from the server, because it expands combined modes such as ANSI and ORACLE into a
    // longer list than was set.
    const std::string target_mode = target_connection()->execute_as_scalar("SELECT @@sql_mode")->to_string();
    auto progress = transfer({{"TABLE|t|MODE", "false"}, {"VIEW|v|MODE", "false"}});
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
    EXPECT_EQ(sql_in(target(), view), expected);
    // The run may switch modes on this connection while it works, but has to leave the one it
    // found.
    EXPECT_EQ(target_connection()->execute_as_scalar("SELECT @@sql_mode")->to_string(), target_mode);
  }
}

}  // namespace
}  // namespace transfer_sql_mode_server_test
