// A dump means one thing whoever loads it: whatever the SQL mode of the sessions that dump it and of
// the session that loads it (through `mariadb` or our own script runner), the rows and definitions
// come back as they were; and a dump of several databases brings back each database's character set
// and collation.
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/dumper/thread_run_host.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "interface/mixin/exploration.hpp"
#include "marnel/meta/meta_database.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "tests/vossa/database/mode_connection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper::dump_sql_mode_server_test {
namespace {

using orvandel::model::meta::DbObject;

// Values whose literals differ by mode (quotes, backslashes, NUL, CR, LF, ^Z), multibyte text and
// bytes, definitions whose literals hold the same (a default, comments, enumeration values), and a
// routine and an event made without backslash escapes, which are made again in their own mode, their
// comments' backslashes as they are.
const char* const hostile_sql = R"sql(
CREATE TABLE t (id INT PRIMARY KEY,
  txt VARCHAR(100) CHARACTER SET utf8mb4 DEFAULT 'it''s a \\ default' COMMENT 'back\\slash ''quoted''',
  bin VARBINARY(16), mood ENUM('x\\y', 'q''r', 'plain') NULL) COMMENT 'Guns N'' Roses \\ table';
INSERT INTO t VALUES
  (1, 'Guns N'' Roses', X'00', 'plain'),
  (2, 'back\\slash \\'' trail\\', NULL, 'x\\y'),
  (3, CONCAT('nul', CHAR(0), 'cr', CHAR(13), 'lf', CHAR(10), 'z', CHAR(26), '"'), X'5C27', 'q''r'),
  (4, 'ü😀 \\n not a line', X'', NULL),
  (5, '\\', X'5C', NULL);
CREATE TABLE `it's` (id INT PRIMARY KEY, note TEXT);
INSERT INTO `it's` VALUES (1, 'a\\'), (2, '\\''\\');
SET sql_mode = 'NO_BACKSLASH_ESCAPES';
CREATE PROCEDURE made_without_escapes() COMMENT 'it''s "made" \ here' SELECT 'x\y' AS v;
CREATE EVENT made_without_escapes_too ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE
  COMMENT 'x\y ''z''' DO SET @v = 'x\y';
SET sql_mode = DEFAULT;
)sql";

// Definitions made in ANSI_QUOTES and ANSI, which the server prints by the reading session's mode: a
// generated column and a check, a view of a view with its algorithm, security and check option, a
// routine, a trigger and an event; and a second database whose view reads the first one's table.
const char* const quoted_sql = R"sql(
CREATE TABLE t (id INT PRIMARY KEY, note VARCHAR(40) DEFAULT 'it''s "q" \\', twice INT AS (id * 2) VIRTUAL,
  CONSTRAINT fair CHECK (note <> 'x"y'));
INSERT INTO t (id, note) VALUES (1, 'a "quoted" \\ note'), (2, 'b');
SET sql_mode = 'ANSI';
CREATE ALGORITHM=MERGE SQL SECURITY INVOKER VIEW "v" AS
  SELECT "id", "note" || '-"' AS "label" FROM "t" WHERE "id" > 0 WITH CASCADED CHECK OPTION;
CREATE VIEW "w" AS SELECT "label", "twice" FROM "v" JOIN "t" USING ("id");
CREATE PROCEDURE "p"(IN "n" INT) COMMENT 'it''s "p"' SELECT "note" || '!' FROM "t" WHERE "id" = "n";
SET sql_mode = 'ANSI_QUOTES';
CREATE TRIGGER "tr" BEFORE INSERT ON "t" FOR EACH ROW SET NEW."note" = CONCAT(NEW."note", '+');
CREATE EVENT "ev" ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO UPDATE "t" SET "note" = 'e';
)sql";

class DumpSqlModeServer : public tests::ServerTest {
protected:
  void TearDown() override {
    for (const auto& connection : m_open) connection->close();
    for (const auto& db : m_databases) tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + db + "`");
    for (const auto& file : m_files) g_remove(file.c_str());
    ServerTest::TearDown();
  }

  std::shared_ptr<vossa::contracts::database::IConnection> open(const std::string& mode, const std::string& db) {
    auto connection = tests::ModeConnection::create(mode);
    connection->open(tests::test_profile(account(), db, "dump-sql-mode-test"), nullptr);
    m_open.push_back(connection);
    return connection;
  }

  std::string file(const std::string& name) {
    m_files.push_back(Glib::build_filename(g_get_tmp_dir(), database() + "-" + name + ".sql"));
    return m_files.back();
  }

  std::string fresh_database(const std::string& suffix, const std::string& options = "CHARACTER SET utf8mb4") {
    m_databases.push_back(database() + "_" + suffix);
    client("", "DROP DATABASE IF EXISTS `" + m_databases.back() + "`; CREATE DATABASE `" + m_databases.back() + "` " +
                   options);
    return m_databases.back();
  }

  std::string client(const std::string& db, const std::string& statements) {
    auto result = tests::run_client(account(), db, statements);
    EXPECT_TRUE(result.ok) << statements.substr(0, 300) << "\n" << result.error;
    return result.output;
  }

  void dump_with_worker(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                        ThreadRunHost::Objects objects, const std::string& path) {
    auto progress = vossa::contracts::ThreadProgress::create();
    auto host = ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), connection,
                                      std::move(objects), "MySQL", Gio::File::create_for_path(path), "");
    host->thread_func();
    ASSERT_TRUE(progress->finished);
    EXPECT_EQ(progress->error, 0) << (progress->messages.empty() ? "" : progress->messages.front());
  }

  // The tables' checksums and definitions, without the database's name.
  std::string tables(const std::string& db) {
    std::string text =
        client(db,
               "CHECKSUM TABLE t, `it's`; SHOW CREATE TABLE t; SELECT id, HEX(txt), HEX(bin), HEX(mood) FROM t;"
               "SELECT HEX(note) FROM `it's`; SHOW CREATE PROCEDURE made_without_escapes; CALL made_without_escapes();"
               "SHOW CREATE EVENT made_without_escapes_too");
    for (std::size_t at = text.find(db + "."); at != std::string::npos; at = text.find(db + ".", at))
      text.erase(at, db.size() + 1);
    return text;
  }

  std::vector<std::shared_ptr<vossa::contracts::database::IConnection>> m_open;
  std::vector<std::string> m_databases;
  std::vector<std::string> m_files;
};

TEST_F(DumpSqlModeServer, DumpsLoadEqualWhateverTheModeOfTheDumpingAndTheLoadingSession) {
  sql(hostile_sql);
  const std::string expected = tables(database());
  ASSERT_NE(expected.find("5C"), std::string::npos) << expected;
  const std::string plain = "STRICT_TRANS_TABLES";
  const std::string escapes_off = "NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES";
  struct Case {
    const char* name;
    const std::string& dumped_in;
    const std::string& loaded_in;
  } cases[] = {
      {"nbe-dump", escapes_off, plain},
      {"nbe-load", plain, escapes_off},
      {"nbe-both", escapes_off, escapes_off},
  };
  int copies = 0;
  for (const auto& c : cases) {
    auto connection = open(c.dumped_in, database());
    ASSERT_EQ(connection->execute_as_scalar("SELECT @@sql_mode")->to_string(), c.dumped_in);
    const std::string explorer = file(std::string(c.name) + "-explorer");
    mixin::Exploration(connection)
        .object_dump_to_file(explorer, DbObject::DATABASE, database(), database(), database(), true);
    const std::string worker = file(std::string(c.name) + "-worker");
    dump_with_worker(connection, {orvandel::model::meta::MetaDatabase::create_with_name(database())}, worker);
    for (const auto& path : {explorer, worker}) {
      const std::string copy = fresh_database("c" + std::to_string(++copies));
      auto loaded = tests::run_client(account(), copy,
                                      "SET sql_mode = '" + c.loaded_in + "';\nsource " + path + "\nSELECT @@sql_mode;");
      EXPECT_TRUE(loaded.ok) << c.name << " " << path << ":\n" << loaded.error;
      // The loading session gets its own mode back.
      if (loaded.ok) {
        EXPECT_EQ(loaded.output, c.loaded_in + "\n") << c.name << " " << path;
      }
      EXPECT_EQ(tables(copy), expected) << c.name << " " << path;

      // Our own script runner, on a session of the loading mode.
      const std::string ours = fresh_database("c" + std::to_string(++copies));
      auto progress = vossa::contracts::ThreadProgress::create();
      executor::ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), open(c.loaded_in, ours),
                                      Gio::File::create_for_path(path), "UTF-8", false)
          ->thread_func();
      EXPECT_EQ(progress->error, 0) << c.name << " " << path << ": "
                                    << (progress->messages.empty() ? "" : progress->messages.back());
      EXPECT_EQ(tables(ours), expected) << c.name << " " << path << " (script runner)";
    }
  }
}

TEST_F(DumpSqlModeServer, DefinitionsLoadEqualWhateverTheQuotingModeOfTheDumpingAndTheLoadingSession) {
  sql(quoted_sql);
  const std::string other = fresh_database("q");
  client(other,
         "SET sql_mode = 'ANSI_QUOTES'; CREATE TABLE \"u\" (\"id\" INT PRIMARY KEY); INSERT INTO u VALUES (1), (2);"
         "CREATE VIEW \"vu\" AS SELECT \"u\".\"id\", \"note\" FROM \"u\" JOIN \"" +
             database() + "\".\"t\" USING (\"id\")");
  // As the plain mode shows them; the rows of the views and the routine's too.
  auto facts = [&](const std::string& db) {
    std::string text = client(
        db,
        "SET sql_mode = ''; SHOW CREATE TABLE t; SHOW CREATE VIEW v; SHOW CREATE VIEW w; SHOW CREATE PROCEDURE p;"
        "SELECT TRIGGER_NAME, ACTION_STATEMENT, SQL_MODE, DEFINER FROM information_schema.TRIGGERS WHERE "
        "TRIGGER_SCHEMA = DATABASE(); SHOW CREATE EVENT ev; CHECKSUM TABLE t; SELECT * FROM w; CALL p(1)");
    for (const std::string& name : {"`" + db + "`.", db + "."})
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
        text.erase(at, name.size());
    return text;
  };
  auto other_facts = [&] { return client(other, "SET sql_mode = ''; SHOW CREATE VIEW vu; SELECT * FROM vu"); };
  const std::string expected = facts(database());
  const std::string other_expected = other_facts();
  ASSERT_NE(expected.find("SQL SECURITY INVOKER"), std::string::npos) << expected;
  ASSERT_NE(other_expected.find("a \"quoted\""), std::string::npos) << other_expected;

  // Each file in `mode`; the loading session's own mode comes back after it.
  auto load = [&](const std::string& db, const std::string& path, const std::string& mode) {
    auto loaded = tests::run_client(
        account(), db, "SET sql_mode = '" + mode + "';\nSELECT @@sql_mode;\nsource " + path + "\nSELECT @@sql_mode;");
    EXPECT_TRUE(loaded.ok) << path << " in " << mode << ":\n" << loaded.error;
    const auto first_line = loaded.output.find('\n');
    EXPECT_EQ(loaded.output.substr(first_line + 1), loaded.output.substr(0, first_line + 1)) << path;
  };
  const std::vector<std::string> loading = {"STRICT_TRANS_TABLES", "ANSI", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"};
  int copies = 0;
  int turn = 0;
  for (const std::string dumping : {"", "ANSI_QUOTES", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES", "ANSI"}) {
    SCOPED_TRACE("dumped in '" + dumping + "'");
    auto connection = open(dumping, database());
    // The explorer's dump of one database, loaded into a database of another name in every mode.
    const std::string explorer = file("quoted-explorer-" + std::to_string(turn));
    mixin::Exploration(connection)
        .object_dump_to_file(explorer, DbObject::DATABASE, database(), database(), database(), true);
    for (const auto& mode : loading) {
      const std::string copy = fresh_database("c" + std::to_string(++copies));
      load(copy, explorer, mode);
      EXPECT_EQ(facts(copy), expected) << "loaded in " << mode;
    }
    // The worker's dump of both databases replaces them in every mode, and the last load is where
    // the next turn dumps from.
    const std::string worker = file("quoted-worker-" + std::to_string(turn++));
    dump_with_worker(connection,
                     {orvandel::model::meta::MetaDatabase::create_with_name(database()),
                      orvandel::model::meta::MetaDatabase::create_with_name(other)},
                     worker);
    connection->close();
    m_open.pop_back();
    for (const auto& mode : loading) {
      client("", "DROP DATABASE `" + other + "`; DROP DATABASE `" + database() + "`");
      load("", worker, mode);
      EXPECT_EQ(facts(database()), expected) << "loaded in " << mode;
      EXPECT_EQ(other_facts(), other_expected) << "loaded in " << mode;
    }
    if (HasFailure()) break;
  }
}

TEST_F(DumpSqlModeServer, ADumpOfSeveralDatabasesKeepsTheirCharacterSetsAndCollations) {
  const std::string swedish = fresh_database("l1", "CHARACTER SET latin1 COLLATE latin1_swedish_ci");
  const std::string german = fresh_database("l2", "CHARACTER SET latin1 COLLATE latin1_german1_ci");
  for (const auto& db : {swedish, german})
    client(db,
           "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)); INSERT INTO t VALUES (1, 'Müller');"
           "CREATE PROCEDURE p(IN who VARCHAR(20)) SELECT who");
  const std::string facts =
      "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
      "WHERE SCHEMA_NAME IN ('" +
      swedish + "', '" + german +
      "') ORDER BY 1;"
      "SELECT SPECIFIC_SCHEMA, CHARACTER_SET_NAME, COLLATION_NAME, DTD_IDENTIFIER FROM information_schema.PARAMETERS "
      "WHERE SPECIFIC_SCHEMA IN ('" +
      swedish + "', '" + german + "') ORDER BY 1;SHOW CREATE PROCEDURE `" + swedish + "`.p;SHOW CREATE PROCEDURE `" +
      german + "`.p;CHECKSUM TABLE `" + swedish + "`.t, `" + german + "`.t";
  const std::string expected = client("", facts);
  ASSERT_NE(expected.find("latin1_german1_ci"), std::string::npos) << expected;

  const std::string path = file("several");
  dump_with_worker(open("STRICT_TRANS_TABLES", database()),
                   {orvandel::model::meta::MetaDatabase::create_with_name(swedish),
                    orvandel::model::meta::MetaDatabase::create_with_name(german)},
                   path);
  client("", "DROP DATABASE `" + swedish + "`; DROP DATABASE `" + german + "`");
  client("", "source " + path);
  EXPECT_EQ(client("", facts), expected);
}

}  // namespace
}  // namespace orvandel::interface::dumper::dump_sql_mode_server_test
