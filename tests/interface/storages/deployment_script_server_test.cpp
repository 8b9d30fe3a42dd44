// The deployment scripts of both synchronisers, as the script page shows them, mean one thing
// whatever the SQL mode of the sessions that made them and of the session that runs them; a run on a
// target session in NO_BACKSLASH_ESCAPES writes the values as they are; and definitions made in ANSI
// mode come over as they are, by the script and by the run, whatever the sessions' quoting.
#include <memory>
#include <string>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/vossa/transform/transform_test_support.hpp"
#include "vossa/transform/deploy_script.hpp"
#include "vossa/transform/structure_synchronizer.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace orvandel::interface::storages::transform::deployment_script_server_test {
namespace {

using vossa::transform::StructureSynchronizer;
using vossa::transform::TransformOptions;
using vossa::transform::UserdataSynchronizer;

// run_shown() compares a mode text with what @@sql_mode returns, so the modes have to be spelled
// in the server's own order, without spaces.
const std::string plain = "STRICT_TRANS_TABLES";
// In this mode a backslash in a literal is an ordinary character: '\\' is two characters here and
// one in a plain session, so a script must not lean on either reading.
const std::string escapes_off = "NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES";

// Each test starts with the table t and its four rows in database() and deploys it to target().
// The contents are chosen to come out different if a quote, backslash or control byte is written
// for the wrong mode.
class DeploymentScriptServer : public tests::TransformServerTest {
protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    // A failed ASSERT in the base SetUp() returns from that function only, so the SQL below would
    // still run on a half-made fixture.
    if (HasFatalFailure()) return;
    // Backslashes are halved twice, by C++ and then by SQL: row 4 has four here, two in the
    // statement and one in the table. Row 3 adds NUL, CR, LF and Ctrl-Z; the default and the
    // comments carry quotes and backslashes into the definition too.
    sql("CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(60) DEFAULT 'it''s \\\\' COMMENT 'a \\\\ b ''c''') "
        "COMMENT 'Guns N'' Roses \\\\';"
        "INSERT INTO t VALUES (1, 'Guns N'' Roses'), (2, 'back\\\\slash \\\\'''), "
        "(3, CONCAT('nul', CHAR(0), CHAR(13), CHAR(10), CHAR(26), 'ü😀')), (4, '\\\\')");
    m_file = Glib::build_filename(g_get_tmp_dir(), database() + "-deploy.sql");
  }
  void TearDown() override {
    g_remove(m_file.c_str());
    TransformServerTest::TearDown();
  }

  TransformOptions options() const {
    return {{"OPTION|SOURCE|DATABASE", database()}, {"OPTION|TARGET|DATABASE", target()}, {"OPTION|TABLE|t", ""}};
  }

  // A new engine on each call, so it meets the target as the steps before left it. Keep the order:
  // both connections, then initialize(), then preview().
  template <class Engine> std::shared_ptr<Engine> engine() {
    auto engine = Engine::create(std::make_shared<TransformOptions>(options()));
    engine->set_server_source(source_connection());
    engine->set_server_target(target_connection());
    engine->initialize();
    engine->preview();
    return engine;
  }

  // The script as the page shows it, run by `mariadb` in a session of `mode`.
  void run_shown(const std::vector<std::string>& statements, const std::string& mode) {
    // An empty script would load without an error and prove nothing about the modes.
    ASSERT_FALSE(statements.empty());
    Glib::file_set_contents(m_file, vossa::transform::DeployScript::text(statements));
    auto result = tests::run_client(account(), target(),
                                    "SET sql_mode = '" + mode + "';\nsource " + m_file + "\nSELECT @@sql_mode;");
    ASSERT_TRUE(result.ok) << result.error << "\n" << Glib::file_get_contents(m_file);
    // The last SELECT gives the only output expected, so equality shows both that the script put
    // the session's mode back and that it printed nothing itself.
    EXPECT_EQ(result.output, mode + "\n");
  }

  std::string table(const std::string& db) {
    std::string text = sql_in(db, "SHOW CREATE TABLE t; CHECKSUM TABLE t");
    // CHECKSUM TABLE prints the table as "db.t"; with the database name cut out, the texts of
    // source and target can be compared.
    for (std::size_t at = text.find(db + "."); at != std::string::npos; at = text.find(db + ".", at))
      text.erase(at, db.size() + 1);
    return text;
  }

  std::string m_file;
};

TEST_F(DeploymentScriptServer, ShownScriptsLoadEqualWhateverTheModes) {
  const std::string expected = table(database());
  struct Case {
    const std::string& made_in;
    const std::string& run_in;
  } cases[] = {{escapes_off, plain}, {plain, escapes_off}};
  for (const auto& c : cases) {
    // With t gone, the structure script has to create the whole table in each case instead of
    // altering the one left by the case before.
    sql_in(target(), "DROP TABLE IF EXISTS t");
    // Set before the engines are built, so this mode is in force on the target session while they
    // write their scripts.
    target_connection()->execute_no_query("SET SESSION sql_mode = '" + c.made_in + "'");
    run_shown(engine<StructureSynchronizer>()->generate(), c.run_in);
    // The structure came over without rows: the data synchroniser's script brings them.
    EXPECT_EQ(sql_in(target(), "SELECT COUNT(*) FROM t"), "0\n");
    run_shown(engine<UserdataSynchronizer>()->generate(), c.run_in);
    EXPECT_EQ(table(target()), expected) << c.made_in << " -> " << c.run_in;
  }
}

TEST_F(DeploymentScriptServer, RunsOnATargetSessionWithoutBackslashEscapesWriteTheValuesAsTheyAre) {
  const std::string expected = table(database());
  target_connection()->execute_no_query("SET SESSION sql_mode = '" + escapes_off + "'");
  for (int step = 0; step < 2; ++step) {
    // Only the chosen branch is evaluated, so the data engine is built after the structure run has
    // created t in the target.
    auto progress = step == 0 ? run(*engine<StructureSynchronizer>()) : run(*engine<UserdataSynchronizer>());
    EXPECT_TRUE(progress->finished);
    EXPECT_EQ(progress->error, 0u) << lines(*progress);
  }
  EXPECT_EQ(table(target()), expected);
  // The session's own mode is back after each run.
  EXPECT_EQ(target_connection()->execute_as_scalar("SELECT @@sql_mode")->to_string(), escapes_off);
}

TEST_F(DeploymentScriptServer, DefinitionsMadeInAnsiModeDeployEqualWhateverTheModes) {
  // These bodies depend on their mode: under ANSI, || joins strings and double quotes mark names,
  // while a plain session reads || as OR and "s" as a string.
  sql("SET sql_mode = 'ANSI';"
      "CREATE SQL SECURITY INVOKER VIEW \"v\" AS SELECT \"id\", \"txt\" || '!' AS \"shout\" FROM \"t\" "
      "WHERE \"id\" < 3 WITH CHECK OPTION;"
      "CREATE FUNCTION \"shout\"(\"s\" VARCHAR(20)) RETURNS VARCHAR(30) DETERMINISTIC RETURN \"s\" || '!';"
      "SET sql_mode = 'ANSI_QUOTES';"
      "CREATE TRIGGER \"t_note\" BEFORE INSERT ON \"t\" FOR EACH ROW SET NEW.\"txt\" = CONCAT(NEW.\"txt\", '+')");
  // The empty mode makes both sides print their definitions with the same quoting. Calling
  // shout('x') checks the meaning as well: it gives 'x!' only while || still joins strings.
  const std::string facts =
      "SET sql_mode = ''; SHOW CREATE TABLE t; SHOW CREATE VIEW v; SHOW CREATE FUNCTION shout; SELECT TRIGGER_NAME, "
      "ACTION_STATEMENT, SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE(); SELECT "
      "shout('x')";
  const std::string expected = sql_in(database(), facts);
  // Unlike engine(), this names the view and the function as well and stops after initialize(),
  // leaving the rest to generate() or run().
  auto structure = [&] {
    auto options = std::make_shared<TransformOptions>(TransformOptions{{"OPTION|SOURCE|DATABASE", database()},
                                                                       {"OPTION|TARGET|DATABASE", target()},
                                                                       {"OPTION|TABLE|t", ""},
                                                                       {"OPTION|VIEW|v", ""},
                                                                       {"OPTION|FUNCTION|shout", ""}});
    auto engine = StructureSynchronizer::create(options);
    engine->set_server_source(source_connection());
    engine->set_server_target(target_connection());
    engine->initialize();
    return engine;
  };
  // Written out in full because run_shown() expects @@sql_mode back word for word, and the server
  // lists the modes that ANSI stands for.
  const std::string ansi = "REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ANSI";
  struct Case {
    std::string made_in;
    std::string run_in;
    bool shown;  // the script the page shows, run by `mariadb`; else the engine's own run
  } cases[] = {{ansi, plain, true}, {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", ansi, true}, {ansi, "ORACLE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made_in + " -> " + c.run_in);
    sql_in(target(), "DROP VIEW IF EXISTS v; DROP TABLE IF EXISTS t; DROP FUNCTION IF EXISTS shout");
    source_connection()->execute_no_query("SET SESSION sql_mode = '" + c.made_in + "'");
    // A shown script is made in one session and run in another, so the target connection gets the
    // making mode; in the engine's own run that connection also executes the statements, so it
    // gets the running mode.
    target_connection()->execute_no_query("SET SESSION sql_mode = '" + (c.shown ? c.made_in : c.run_in) + "'");
    if (c.shown) {
      run_shown(structure()->generate(), c.run_in);
    } else {
      auto progress = run(*structure());
      EXPECT_EQ(progress->error, 0u) << lines(*progress);
    }
    EXPECT_EQ(sql_in(target(), facts), expected);
    // Read in sessions of either mode, the two sides compare equal.
    target_connection()->execute_no_query("SET SESSION sql_mode = ''");
    // An empty script means no difference was found, though the source session is still in made_in
    // and the target session now has no mode at all.
    EXPECT_TRUE(structure()->generate().empty());
  }
}

}  // namespace
}  // namespace orvandel::interface::storages::transform::deployment_script_server_test
