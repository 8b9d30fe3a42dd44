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
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper {
namespace {

using model::meta::DbObject;

// A connection whose every session, the copies it opens included, starts in `mode`: as on a server
// whose global mode it is.
class ModeConnection : public vossa::supports::database::mysql::MySQLConnection {
public:
  static std::shared_ptr<ModeConnection> create(std::string mode) {
    std::shared_ptr<ModeConnection> connection(new ModeConnection());
    connection->m_mode = std::move(mode);
    return connection;
  }

protected:
  void update_version() override {
    MySQLConnection::update_version();
    execute_no_query("SET SESSION sql_mode = '" + m_mode + "'");
  }
  std::shared_ptr<vossa::supports::database::ConnectionImpl> create_copy() const override { return create(m_mode); }

private:
  std::string m_mode;
};

// Values whose literals differ by mode (quotes, backslashes, NUL, CR, LF, ^Z), multibyte text and
// bytes, definitions whose literals hold the same (a default, comments, enumeration values), and a
// routine made without backslash escapes, which is made again in its own mode.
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
CREATE PROCEDURE made_without_escapes() COMMENT 'it''s "made" here' SELECT 'x\y' AS v;
SET sql_mode = DEFAULT;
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
    auto connection = ModeConnection::create(mode);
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
               "SELECT HEX(note) FROM `it's`; SHOW CREATE PROCEDURE made_without_escapes; CALL made_without_escapes()");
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
    dump_with_worker(connection, {model::meta::MetaDatabase::create_with_name(database())}, worker);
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
  dump_with_worker(
      open("STRICT_TRANS_TABLES", database()),
      {model::meta::MetaDatabase::create_with_name(swedish), model::meta::MetaDatabase::create_with_name(german)},
      path);
  client("", "DROP DATABASE `" + swedish + "`; DROP DATABASE `" + german + "`");
  client("", "source " + path);
  EXPECT_EQ(client("", facts), expected);
}

}  // namespace
}  // namespace orvandel::interface::dumper
