// Every dump path writes the objects back exactly: routine, trigger and event bodies whose string
// literals hold escapes, views that read views, foreign key rules, enumeration values with escapes,
// and text and times loaded through a client of another character set and time zone.
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/dumper/thread_run_host.hpp"
#include "interface/mixin/exploration.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper::exact_dump_server_test {
namespace {

using orvandel::model::meta::DbObject;

// Views named against their order (a_top reads m_mid, which reads z_base); two tables whose keys
// refer to each other, so that a schema's script adds one key after both stand.
const char* const objects_sql = R"sql(
CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(40)) CHARACTER SET utf8mb4;
CREATE TABLE `ünï` (id INT PRIMARY KEY, parent_id INT, at TIMESTAMP NULL, note VARCHAR(40),
  mood ENUM(0x0061, 'x\\y', 'q''r', 'n\nl', 't\tb', 'c\rr', 'z\Zz', 'plain') NULL,
  CONSTRAINT kid_parent FOREIGN KEY (parent_id) REFERENCES parent (id) ON DELETE RESTRICT ON UPDATE CASCADE)
  CHARACTER SET utf8mb4;
CREATE TABLE a_cycle (id INT PRIMARY KEY, b_id INT);
CREATE TABLE b_cycle (id INT PRIMARY KEY, a_id INT,
  CONSTRAINT b_a FOREIGN KEY (a_id) REFERENCES a_cycle (id) ON DELETE RESTRICT);
ALTER TABLE a_cycle ADD CONSTRAINT a_b FOREIGN KEY (b_id) REFERENCES b_cycle (id) ON DELETE SET NULL ON UPDATE RESTRICT;
SET time_zone = '+00:00';
INSERT INTO parent VALUES (1, 'one 😀'), (2, 'twö');
INSERT INTO `ünï` VALUES (1, 1, '2024-03-31 01:30:00', 'emoji 😀 and ü', 1), (2, 2, '2024-10-27 02:30:00', 'x', 'q''r'),
  (3, NULL, NULL, NULL, 'n\nl'), (4, NULL, '2038-01-01 00:00:00', '\\', 'z\Zz');
INSERT INTO a_cycle VALUES (1, NULL); INSERT INTO b_cycle VALUES (1, 1); UPDATE a_cycle SET b_id = 1;
DELIMITER ;;
CREATE FUNCTION f_text() RETURNS VARCHAR(60) CHARSET utf8mb4 DETERMINISTIC
  RETURN CONCAT('\\n', '\\t', '\\', "b\"", 'é€😀');;
CREATE FUNCTION f_block(x INT) RETURNS VARCHAR(40) DETERMINISTIC
BEGIN
  DECLARE s VARCHAR(40) DEFAULT ';;';
  RETURN CONCAT(s, '\\', x, '$$');
END;;
CREATE PROCEDURE p_out(OUT r VARCHAR(40)) COMMENT 'it''s \\ here'
BEGIN
  SET r = CONCAT('\\t', "q\"", 'ü', '\n');
END;;
CREATE TRIGGER tr BEFORE INSERT ON parent FOR EACH ROW SET NEW.name = CONCAT(NEW.name, '\\', "\"");;
CREATE EVENT ev ON SCHEDULE AT '2037-01-01 00:00:00' DISABLE COMMENT 'DO it'
  DO INSERT INTO parent VALUES (99, '\\n"é');;
DELIMITER ;
CREATE VIEW z_base AS SELECT id, name FROM parent;
CREATE VIEW m_mid AS SELECT id, name FROM z_base;
CREATE VIEW a_top AS SELECT id FROM m_mid WHERE name <> '\\';
)sql";

class ExactDumpServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    sql(objects_sql);
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), "exact-dump-test"), nullptr);
  }
  void TearDown() override {
    for (const auto& copy : m_copies) tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + copy + "`");
    for (const auto& file : m_files) g_remove(file.c_str());
    if (m_connection) m_connection->close();
    ServerTest::TearDown();
  }

  std::string file(const std::string& name) {
    m_files.push_back(Glib::build_filename(g_get_tmp_dir(), database() + "-" + name + ".sql"));
    return m_files.back();
  }

  // An empty database beside the test's own (a name holds 64 characters at most).
  std::string empty_copy(const std::string& suffix) {
    m_copies.push_back(database() + "_" + suffix);
    client("", "DROP DATABASE IF EXISTS `" + m_copies.back() + "`; CREATE DATABASE `" + m_copies.back() +
                   "` CHARACTER SET utf8mb4");
    return m_copies.back();
  }

  std::string client(const std::string& db, const std::string& statements) {
    auto result = tests::run_client(account(), db, statements);
    EXPECT_TRUE(result.ok) << statements.substr(0, 300) << "\n" << result.error;
    return result.output;
  }

  // Loads `path` with `mariadb`; `foreign` in a session of another character set and time zone,
  // which the dump must leave as it found it.
  void load(const std::string& db, const std::string& path, bool foreign = false) {
    const std::string session = foreign ? "SET NAMES latin1; SET time_zone = '+05:00';\n" : "";
    auto result =
        tests::run_client(account(), db, session + "source " + path + "\nSELECT @@character_set_client, @@time_zone;");
    ASSERT_TRUE(result.ok) << path << ":\n" << result.error << "\n" << Glib::file_get_contents(path);
    if (foreign) {
      EXPECT_EQ(result.output, "latin1\t+05:00\n");
    }
  }

  // Everything the server says of the objects, and what they give back, without the database's name.
  std::string objects(const std::string& db) {
    std::string text = client(
        db,
        "SHOW CREATE TABLE parent; SHOW CREATE TABLE `ünï`; SHOW CREATE TABLE a_cycle; SHOW CREATE TABLE b_cycle;"
        "CHECKSUM TABLE parent, `ünï`, a_cycle, b_cycle;"
        "SHOW CREATE VIEW z_base; SHOW CREATE VIEW m_mid; SHOW CREATE VIEW a_top;"
        "SHOW CREATE FUNCTION f_text; SHOW CREATE FUNCTION f_block; SHOW CREATE PROCEDURE p_out;"
        "SHOW CREATE EVENT ev;"
        "SELECT TRIGGER_NAME, ACTION_STATEMENT, ACTION_TIMING, EVENT_MANIPULATION, SQL_MODE "
        "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE();"
        "SELECT HEX(f_text()), HEX(f_block(7)); CALL p_out(@r); SELECT HEX(@r);"
        "SET time_zone = '+00:00'; SELECT id, HEX(mood), HEX(note), at FROM `ünï` ORDER BY id;"
        "INSERT INTO parent VALUES (1000, 'x'); SELECT HEX(name) FROM parent WHERE id = 1000;"
        "DELETE FROM parent WHERE id = 1000;");
    for (std::size_t at = text.find(db + "."); at != std::string::npos; at = text.find(db + ".", at))
      text.erase(at, db.size() + 1);
    return text;
  }

  // The dumper's worker over `objects`, into `path`.
  void dump_with_worker(ThreadRunHost::Objects objects, const std::string& path) {
    auto progress = vossa::contracts::ThreadProgress::create();
    auto host = ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), m_connection,
                                      std::move(objects), "MySQL", Gio::File::create_for_path(path), "");
    host->thread_func();
    ASSERT_TRUE(progress->finished);
    EXPECT_EQ(progress->error, 0) << (progress->messages.empty() ? "" : progress->messages.front());
  }

  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::vector<std::string> m_copies;
  std::vector<std::string> m_files;
};

TEST_F(ExactDumpServer, WholeDatabaseDumpsLoadThroughAForeignSessionAsTheyWere) {
  const std::string expected = objects(database());
  ASSERT_NE(expected.find("5C6E5C745C"), std::string::npos) << expected;

  const std::string explorer = file("explorer");
  mixin::Exploration(m_connection)
      .object_dump_to_file(explorer, DbObject::DATABASE, database(), database(), database(), true);
  const std::string worker = file("worker");
  dump_with_worker({orvandel::model::meta::MetaDatabase::create_with_name(database())}, worker);
  // One writer of the frame for both; the dumper's file says first where it loads.
  for (const auto& path : {explorer, worker}) {
    const std::string text = Glib::file_get_contents(path);
    const std::string note = path == worker ? ThreadRunHost::loading_note({}) : std::string();
    EXPECT_EQ(text.rfind(note + mixin::IExploration::dump_head(), 0), 0u) << path;
    const std::string tail = mixin::IExploration::dump_tail();
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << path;
  }

  for (const auto& [path, suffix] : {std::pair{explorer, "e"}, std::pair{worker, "w"}}) {
    const std::string copy = empty_copy(suffix);
    load(copy, path, true);
    EXPECT_EQ(objects(copy), expected) << suffix;
  }
}

TEST_F(ExactDumpServer, ObjectsDumpedOneByOneLoadAsTheyWere) {
  const std::string expected = objects(database());
  const std::string& db = database();
  using namespace model::meta;

  // Ticked singly in the dumper, views in name order.
  const std::string ticked = file("ticked");
  dump_with_worker({MetaTable::create_with_names(db, db, "parent"), MetaTable::create_with_names(db, db, "ünï"),
                    MetaTable::create_with_names(db, db, "a_cycle"), MetaTable::create_with_names(db, db, "b_cycle"),
                    MetaView::create_with_names(db, db, "a_top"), MetaView::create_with_names(db, db, "m_mid"),
                    MetaView::create_with_names(db, db, "z_base"), MetaFunction::create_with_names(db, db, "f_block"),
                    MetaFunction::create_with_names(db, db, "f_text"),
                    MetaProcedure::create_with_names(db, db, "p_out"), MetaEvent::create_with_names(db, db, "ev")},
                   ticked);
  std::string copy = empty_copy("t");
  load(copy, ticked);
  EXPECT_EQ(objects(copy), expected);

  // The explorer's dump of each object into a file of its own, loaded one after the other.
  mixin::Exploration exploration(m_connection);
  copy = empty_copy("s");
  for (const char* table : {"parent", "ünï", "a_cycle", "b_cycle"}) {
    const std::string path = file(std::string("table-") + table);
    exploration.object_dump_to_file(path, DbObject::TABLE, db, db, table, true);
    load(copy, path);
  }
  // The table brought its trigger; the trigger's own dump makes it again.
  client(copy, "DROP TRIGGER tr");
  const std::pair<DbObject, const char*> singles[] = {{DbObject::FUNCTION, "f_text"}, {DbObject::FUNCTION, "f_block"},
                                                      {DbObject::PROCEDURE, "p_out"}, {DbObject::TRIGGER, "tr"},
                                                      {DbObject::EVENT, "ev"},        {DbObject::VIEW, "z_base"},
                                                      {DbObject::VIEW, "m_mid"},      {DbObject::VIEW, "a_top"}};
  for (const auto& [kind, name] : singles) {
    const std::string path = file(name);
    exploration.object_dump_to_file(path, kind, db, db, name, true);
    load(copy, path);
  }
  EXPECT_EQ(objects(copy), expected);

  // The source shown for a routine is the text it was written with.
  EXPECT_NE(exploration.object_source(DbObject::FUNCTION, db, db, "f_text")
                .find("RETURN CONCAT('\\\\n', '\\\\t', '\\\\', \"b\\\"\""),
            std::string::npos);
}

// Views, routines and events made by a client of another character set are made again in it, as
// triggers are: the dump keeps the character set and collation each was read in.
TEST_F(ExactDumpServer, ObjectsKeepTheCharacterSetTheyWereMadeIn) {
  auto made = tests::run_client(account(), database(),
                                "SET collation_connection = latin1_swedish_ci;"
                                "CREATE VIEW v_latin AS SELECT 'x' AS x;"
                                "CREATE FUNCTION f_latin() RETURNS INT DETERMINISTIC RETURN 1;"
                                "CREATE PROCEDURE p_latin() SELECT 1;"
                                "CREATE EVENT e_latin ON SCHEDULE AT '2037-01-01 00:00:00' DISABLE DO SELECT 1",
                                {"--default-character-set=latin1"});
  ASSERT_TRUE(made.ok) << made.error;
  const std::string sets =
      "SELECT TABLE_NAME, CHARACTER_SET_CLIENT, COLLATION_CONNECTION FROM information_schema.VIEWS "
      "WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1;"
      "SELECT ROUTINE_NAME, CHARACTER_SET_CLIENT, COLLATION_CONNECTION FROM information_schema.ROUTINES "
      "WHERE ROUTINE_SCHEMA = DATABASE() ORDER BY 1;"
      "SELECT EVENT_NAME, CHARACTER_SET_CLIENT, COLLATION_CONNECTION FROM information_schema.EVENTS "
      "WHERE EVENT_SCHEMA = DATABASE() ORDER BY 1";
  const std::string expected = client(database(), sets);
  ASSERT_NE(expected.find("v_latin\tlatin1\tlatin1_swedish_ci"), std::string::npos) << expected;
  ASSERT_NE(expected.find("e_latin\tlatin1\tlatin1_swedish_ci"), std::string::npos) << expected;

  const std::string worker = file("sets");
  dump_with_worker({orvandel::model::meta::MetaDatabase::create_with_name(database())}, worker);
  const std::string copy = empty_copy("cs");
  load(copy, worker, true);
  EXPECT_EQ(client(copy, sets), expected);
}

}  // namespace
}  // namespace orvandel::interface::dumper::exact_dump_server_test
