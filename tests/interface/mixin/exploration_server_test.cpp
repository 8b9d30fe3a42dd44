/*
 * Runs Exploration against a real MySQL server: dumps to file and text, rename, delete, truncate,
 * and the source text of objects. The fixture opens one connection for the Exploration under test,
 * while separate client sessions prepare the data and check the outcome. For a database dump the
 * path is: build objects in the test's own database, dump them to a file, load that file into an
 * empty copy, then compare both databases by checksums and information_schema. The copy and the
 * file are remembered in members so that TearDown can remove them even when a test stops early.
 */
#include "interface/mixin/exploration.hpp"

#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::mixin::exploration_server_test {
namespace {

using orvandel::model::meta::DbObject;

class ExplorationServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before the account is used to connect.
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), "exploration-test"), nullptr);
    m_exploration = std::make_unique<Exploration>(m_connection);
  }
  void TearDown() override {
    // Each step asks whether its resource was ever made, because SetUp may have returned early and
    // many tests use neither a copy nor a file. The base TearDown comes last, after the account
    // has been used for the drop.
    if (!m_copy.empty()) tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + m_copy + "`");
    if (m_connection) m_connection->close();
    if (!m_file.empty()) g_remove(m_file.c_str());
    ServerTest::TearDown();
  }

  // An empty database beside the test's own, dropped after the test.
  const std::string& copy_database() {
    // The name is stored before the database is made, so TearDown drops it even if the creation
    // fails halfway. The name comes from the test's own database, and a leftover of the same name
    // is dropped first.
    m_copy = database() + "_copy";
    auto made = tests::run_client(
        account(), "",
        "DROP DATABASE IF EXISTS `" + m_copy + "`; CREATE DATABASE `" + m_copy + "` CHARACTER SET utf8mb4");
    EXPECT_TRUE(made.ok) << made.error;
    return m_copy;
  }

  std::string dump_file(DbObject kind, const std::string& name, bool with_data) {
    // The path is kept in m_file before the dump starts, so the file is removed after the test
    // even if the dump throws.
    m_file = Glib::build_filename(g_get_tmp_dir(), database() + "-dump.sql");
    m_exploration->object_dump_to_file(m_file, kind, database(), database(), name, with_data);
    return m_file;
  }

  // Returns the checksum the server computes over a table's rows. The server prints the qualified
  // table name, a tab and the number; the name differs between the two databases, so it is cut
  // off. The table name goes between backticks as it is, so the caller must already have doubled
  // any backtick in it.
  std::string checksum(const std::string& db, const std::string& table) {
    auto result = tests::run_client(account(), db, "CHECKSUM TABLE `" + table + "`");
    EXPECT_TRUE(result.ok) << result.error;
    auto tab = result.output.find('\t');
    return tab == std::string::npos ? result.output : result.output.substr(tab + 1);
  }

  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::unique_ptr<Exploration> m_exploration;
  std::string m_copy;
  std::string m_file;
};

TEST_F(ExplorationServer, DatabaseDumpLoadsIntoAnEmptyDatabaseWithEqualRows) {
  load_shop();
  // The table is really named it's `odd`, so its name needs quoting everywhere. The rows hold both
  // kinds of quote, a backslash, a NUL character, NULLs and binary bytes that include an
  // apostrophe (27) and a backslash (5C). The generated column dbl accepts no explicit value, so
  // an INSERT that listed it with one would fail on loading.
  sql("CREATE TABLE `it's ``odd``` (id INT PRIMARY KEY, txt VARCHAR(40), bin VARBINARY(8), "
      "dbl INT AS (id * 2) STORED);"
      "INSERT INTO `it's ``odd``` (id, txt, bin) VALUES (1, 'say \"hi\", it''s \\\\ ok', 0x00FF27), "
      "(2, CONCAT('nul', CHAR(0), 'in'), NULL), (3, NULL, 0x5C);"
      // Defaults unlike the copy's, which the dump brings along.
      "ALTER DATABASE CHARACTER SET latin1 COLLATE latin1_german2_ci");
  const std::string file = dump_file(DbObject::DATABASE, database(), true);
  std::string text;
  ASSERT_NO_THROW(text = Glib::file_get_contents(file));
  // Relocatable: nothing names the source database.
  EXPECT_EQ(text.find("`" + database() + "`"), std::string::npos);
  EXPECT_EQ(text.find("CREATE DATABASE"), std::string::npos);
  // Views have no rows of their own in a dump.
  EXPECT_EQ(text.find("INSERT INTO `customer_sales`"), std::string::npos);

  const std::string& copy = copy_database();
  auto loaded = tests::run_client(account(), copy, "source " + file);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  // These are base tables only; the view is covered by the count further down.
  for (const char* table : {"customers", "products", "orders", "order_items", "it's `odd`"}) {
    const std::string name = table;
    std::string quoted;
    // Doubles each backtick for use inside a quoted name: it's `odd` becomes it's ``odd``.
    for (char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
    EXPECT_EQ(checksum(copy, quoted), checksum(database(), quoted)) << table;
  }
  auto objects =
      tests::run_client(account(), copy,
                        "SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE();"
                        "SELECT COUNT(*) FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE();"
                        "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE();");
  // The shop schema brings two routines, one view and one trigger, and all of them have to arrive
  // in the copy.
  EXPECT_EQ(objects.output, "2\n1\n1\n");
  auto defaults = tests::run_client(account(), copy,
                                    "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                                    "information_schema.SCHEMATA WHERE SCHEMA_NAME = DATABASE()");
  // The copy was made with utf8mb4, so latin1 can only have come from the dump.
  EXPECT_EQ(defaults.output, "latin1\tlatin1_german2_ci\n");
}

TEST_F(ExplorationServer, TableDumpWritesCreateThenOneInsertPerRow) {
  sql("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)); CREATE TABLE e (id INT);"
      "INSERT INTO t VALUES (1, 'a'), (2, NULL);");
  std::string text = m_exploration->object_dump_to_text(DbObject::TABLE, database(), database(), "t", true);
  auto create = text.find("CREATE TABLE IF NOT EXISTS `t`");
  ASSERT_NE(create, std::string::npos) << text;
  // The expected text starts at the end of the CREATE statement, so it fixes the blank line, the
  // column list in each INSERT, the row order and the unquoted NULL together.
  EXPECT_NE(text.find(";\n\nINSERT INTO `t`(`id`, `v`) VALUES(1, 'a');\nINSERT INTO `t`(`id`, `v`) VALUES(2, NULL);\n"),
            std::string::npos)
      << text;

  // An empty table still gets the blank line after its CREATE; structure only writes no INSERT.
  text = m_exploration->object_dump_to_text(DbObject::TABLE, database(), database(), "e", true);
  // The tail follows the blank line directly, which shows that no INSERT was written for the empty
  // table.
  EXPECT_NE(text.find(";\n\n" + std::string(IExploration::dump_tail())), std::string::npos) << text;
  text = m_exploration->object_dump_to_text(DbObject::TABLE, database(), database(), "t", false);
  EXPECT_EQ(text.find("INSERT"), std::string::npos);

  // A dump that fails keeps the file that was there.
  m_file = Glib::build_filename(g_get_tmp_dir(), database() + "-kept.sql");
  // The dump of a missing table has to throw before this content is touched. A dump that opened
  // the target for writing first would leave it empty or cut short.
  Glib::file_set_contents(m_file, "old dump");
  EXPECT_THROW(m_exploration->object_dump_to_file(m_file, DbObject::TABLE, database(), database(), "missing", true),
               Glib::Error);
  EXPECT_EQ(Glib::file_get_contents(m_file), "old dump");
}

TEST_F(ExplorationServer, DumpsOfCrossedKeysOrphansAndOtherSqlModesLoadBack) {
  // Two tables that refer to each other, one row whose key points at nothing; a function, a
  // trigger and an event made in SQL modes that read their bodies differently from the default.
  sql("CREATE TABLE a (id INT PRIMARY KEY, b_id INT); CREATE TABLE b (id INT PRIMARY KEY, a_id INT);"
      "ALTER TABLE a ADD CONSTRAINT a_b FOREIGN KEY (b_id) REFERENCES b (id);"
      "ALTER TABLE b ADD CONSTRAINT b_a FOREIGN KEY (a_id) REFERENCES a (id);"
      "SET FOREIGN_KEY_CHECKS = 0; INSERT INTO a VALUES (1, 1), (2, 99); INSERT INTO b VALUES (1, 2);"
      "SET FOREIGN_KEY_CHECKS = 1;"
      "SET sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES';"
      "CREATE FUNCTION joined() RETURNS VARCHAR(10) DETERMINISTIC RETURN 'x' || 'y';"
      "CREATE TRIGGER b_note BEFORE INSERT ON b FOR EACH ROW SET @note = 'b' || NEW.id;"
      "SET sql_mode = 'ALLOW_INVALID_DATES';"
      "CREATE EVENT later ON SCHEDULE AT '2037-01-01 00:00:00' DISABLE DO SET @day = DATE('2001-02-30');"
      "SET sql_mode = DEFAULT;");
  // Row (2, 99) of a has no partner in b, and each table refers to the other, so neither creation
  // order satisfies both keys. The file loads only if foreign key checks are off while it runs.
  const std::string file = dump_file(DbObject::DATABASE, database(), true);
  std::string text;
  ASSERT_NO_THROW(text = Glib::file_get_contents(file));
  // The fixed head has to be the very first text, ahead of any statement of the dump.
  EXPECT_EQ(text.rfind(IExploration::dump_head(), 0), 0u) << text.substr(0, 200);

  const std::string& copy = copy_database();
  // The session gets a mode of its own before the dump is sourced, and both settings are read
  // afterwards in the same session. A dump that changed them without putting them back would show
  // up in the output.
  auto loaded = tests::run_client(
      account(), copy,
      "SET sql_mode = 'STRICT_TRANS_TABLES';\nsource " + file + "\nSELECT @@FOREIGN_KEY_CHECKS, @@sql_mode");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  // The loading session is left as it was.
  EXPECT_EQ(loaded.output, "1\tSTRICT_TRANS_TABLES\n");
  for (const char* table : {"a", "b"}) EXPECT_EQ(checksum(copy, table), checksum(database(), table)) << table;
  // Collects the facts of one database as plain text: the number of foreign keys, the SQL modes of
  // function, trigger and event, and the result of joined(). That function gives xy only where ||
  // joins strings; read as a logical OR it would give a number.
  auto modes = [&](const std::string& db) {
    return tests::run_client(account(), db,
                             "SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                             "WHERE CONSTRAINT_SCHEMA = DATABASE();"
                             "SELECT SQL_MODE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE();"
                             "SELECT SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE();"
                             "SELECT SQL_MODE FROM information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE();"
                             "SELECT joined()")
        .output;
  };
  // The source is checked against fixed text first. Comparing the two databases alone would also
  // pass if both queries failed in the same way.
  EXPECT_EQ(modes(database()),
            "2\nPIPES_AS_CONCAT,ANSI_QUOTES\nPIPES_AS_CONCAT,ANSI_QUOTES\nALLOW_INVALID_DATES\nxy\n");
  EXPECT_EQ(modes(copy), modes(database()));
}

TEST_F(ExplorationServer, RenameDropAndTruncateActOnExactlyTheNamedObject) {
  sql("CREATE TABLE users (id INT); CREATE TABLE app_users (id INT); INSERT INTO app_users VALUES (1), (2);"
      "CREATE VIEW v_users AS SELECT id FROM app_users;");
  // The name users is also the ending of app_users and v_users, so a rename that matched loosely
  // would show in the list. SHOW TABLES lists views too.
  m_exploration->object_rename(DbObject::TABLE, database(), database(), "users", "people");
  EXPECT_EQ(sql("SHOW TABLES"), "app_users\npeople\nv_users\n");

  // Truncate only empties tables: a view or database of the same name is refused.
  for (DbObject kind : {DbObject::DATABASE, DbObject::VIEW, DbObject::SCHEMA})
    EXPECT_THROW(m_exploration->object_truncate(kind, database(), database(), "app_users"), Glib::Error);
  // Both rows are still there, so the refused calls did not empty the table before they threw.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM app_users"), "2\n");
  m_exploration->object_truncate(DbObject::TABLE, database(), database(), "app_users");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM app_users"), "0\n");

  m_exploration->object_delete(DbObject::VIEW, database(), database(), "v_users", "");
  m_exploration->object_delete(DbObject::TABLE, database(), database(), "people", "");
  EXPECT_EQ(sql("SHOW TABLES"), "app_users\n");

  // A kind the dialect has no statement for fails instead of passing for done.
  EXPECT_THROW(m_exploration->object_delete(DbObject::SEQUENCE, database(), database(), "app_users", ""), Glib::Error);
  EXPECT_THROW(m_exploration->object_rename(DbObject::FUNCTION, database(), database(), "f", "g"), Glib::Error);

  // A failure is the server's error, unchanged.
  try {
    m_exploration->object_rename(DbObject::TABLE, database(), database(), "missing", "other");
    // FAIL() returns from the test instead of throwing, so the handler below receives nothing but
    // an error raised by the rename.
    FAIL() << "renaming a missing table succeeded";
  } catch (const Glib::Error& error) {
    // The server's message names the missing table, so finding that name shows that the text was
    // passed on.
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos) << error.what();
  }
}

TEST_F(ExplorationServer, SourceOfEachKindIsItsCreateText) {
  load_shop();
  // Each case pairs an object of the shop schema with a piece of text its source must contain. The
  // name is looked for separately, so a statement for some other object would not pass.
  struct Case {
    DbObject kind;
    const char* name;
    const char* contains;
  } cases[] = {
      {DbObject::TABLE, "orders", "CREATE TABLE"},
      {DbObject::VIEW, "customer_sales", "VIEW"},
      {DbObject::FUNCTION, "order_total", "FUNCTION"},
      {DbObject::PROCEDURE, "place_order", "PROCEDURE"},
      {DbObject::TRIGGER, "order_items_before_insert", "CREATE DEFINER"},
      {DbObject::EVENT, "purge_cancelled_orders", "EVENT"},
  };
  for (const auto& c : cases) {
    const std::string source = m_exploration->object_source(c.kind, database(), database(), c.name);
    EXPECT_NE(source.find(c.contains), std::string::npos) << c.name << ": " << source;
    EXPECT_NE(source.find(c.name), std::string::npos) << c.name;
  }
  // A kind the dialect has no source for gives an empty text and an empty dump.
  EXPECT_EQ(m_exploration->object_source(DbObject::SEQUENCE, database(), database(), "x"), "");
  // An unsupported kind yields not even the head and tail that other dumps carry.
  EXPECT_EQ(m_exploration->object_dump_to_text(DbObject::SEQUENCE, database(), database(), "x", true), "");
}

// The source of a trigger or an event is made in the mode it was made with, so that it runs in a
// session of any other mode and makes the object again as it was.
TEST_F(ExplorationServer, SourcesOfTriggersAndEventsRunInAnySessionsMode) {
  // In ANSI mode double quotes enclose names and || joins strings. In a session without it, "note"
  // would be read as a string and || as a logical OR, so the trigger and the event depend on the
  // mode they were made in.
  sql("CREATE TABLE t (id INT, note VARCHAR(9)); SET sql_mode = 'ANSI';"
      "CREATE TRIGGER \"tr\" BEFORE INSERT ON \"t\" FOR EACH ROW SET NEW.\"note\" = NEW.\"note\" || '!';"
      "CREATE EVENT \"ev\" ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO "
      "UPDATE \"t\" SET \"note\" = 'a' || 'b'");
  const std::string facts =
      "SELECT TRIGGER_NAME, ACTION_STATEMENT, SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
      "DATABASE(); SHOW CREATE EVENT ev";
  // Recorded before anything is dropped. The text holds names, bodies and modes, so the final
  // comparison notices a change in any of them.
  const std::string expected = sql(facts);
  for (const auto& [kind, name] : {std::pair{DbObject::TRIGGER, "tr"}, std::pair{DbObject::EVENT, "ev"}}) {
    // The source has to be read before the drop, and the drop has to come before the source runs,
    // because the name would otherwise still be taken.
    const std::string source = m_exploration->object_source(kind, database(), database(), name);
    sql(std::string(kind == DbObject::TRIGGER ? "DROP TRIGGER " : "DROP EVENT ") + name);
    // The session is put in a different mode on purpose, so the source succeeds only if it sets
    // the mode it needs itself.
    auto made = tests::run_client(account(), database(), "SET sql_mode = 'STRICT_TRANS_TABLES';\n" + source);
    EXPECT_TRUE(made.ok) << source << "\n" << made.error;
  }
  EXPECT_EQ(sql(facts), expected);
}

}  // namespace
}  // namespace orvandel::interface::mixin::exploration_server_test
