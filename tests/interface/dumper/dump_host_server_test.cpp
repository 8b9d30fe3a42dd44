#include "interface/dumper/thread_run_host.hpp"

#include <atomic>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper::dump_host_server_test {
namespace {

class DumpHostServer : public tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), "thread-run-host-test"), nullptr);
    m_file = Glib::build_filename(g_get_tmp_dir(), database() + "-host.sql");
  }
  void TearDown() override {
    if (!m_copy.empty()) tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + m_copy + "`");
    if (!m_user.empty()) tests::run_client(account(), "", "DROP USER IF EXISTS " + m_user);
    if (m_connection) m_connection->close();
    g_remove(m_file.c_str());
    ServerTest::TearDown();
  }

  // Dumps `objects` (by default the test's database) into m_file on this thread; `cancelled` cancels
  // it before it starts.
  std::shared_ptr<vossa::contracts::ThreadProgress> run(bool cancelled, ThreadRunHost::Objects objects = {}) {
    if (objects.empty()) objects = {orvandel::model::meta::MetaDatabase::create_with_name(database())};
    auto progress = vossa::contracts::ThreadProgress::create();
    auto host = ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), m_connection,
                                      std::move(objects), "MySQL", Gio::File::create_for_path(m_file), "");
    if (cancelled) host->cancel();
    host->thread_func();
    m_sessions = host->get_reading_sessions();
    return progress;
  }

  std::shared_ptr<vossa::contracts::database::IConnection> open_as(const tests::ServerAccount& as) {
    auto connection = vossa::supports::database::mysql::MySQLConnection::create();
    connection->open(tests::test_profile(as, database(), "thread-run-host-test"), nullptr);
    return connection;
  }

  std::string client(const std::string& db, const std::string& sql) {
    auto result = tests::run_client(account(), db, sql);
    EXPECT_TRUE(result.ok) << sql << "\n" << result.error;
    return result.output;
  }

  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::string m_file;
  std::string m_copy;
  std::string m_user;
  // The sessions that read the last dump's rows.
  int m_sessions = 0;
};

// A dump over a file of the user's replaces it whole: the rows' statements, larger than the writing
// buffer, and the small statements around them land in their order and load back with equal rows.
// A cancelled dump over it leaves the file as it was.
TEST_F(DumpHostServer, ADumpReplacesAFileWholeAndACancelledOneLeavesIt) {
  sql("CREATE TABLE big (id INT PRIMARY KEY, body VARCHAR(80));"
      "INSERT INTO big SELECT seq, CONCAT(REPEAT('x', seq % 70), '''') FROM seq_1_to_40000;"
      "CREATE TABLE small (id INT PRIMARY KEY, note TEXT); INSERT INTO small VALUES (1, 'one'), (2, NULL);"
      "CREATE VIEW v AS SELECT id FROM small");
  Glib::file_set_contents(m_file, "the user's old file");
  auto progress = run(false);
  ASSERT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0);
  const std::string dumped = Glib::file_get_contents(m_file);
  EXPECT_GT(dumped.size(), std::size_t{1} << 20);

  m_copy = database() + "_copy";
  client("", "DROP DATABASE IF EXISTS `" + m_copy + "`; CREATE DATABASE `" + m_copy + "` CHARACTER SET utf8mb4");
  client(m_copy, "source " + m_file);
  // Only the figures: the names differ by database.
  auto sums = [&](const std::string& db) {
    std::string figures;
    for (const char* table : {"big", "small"}) {
      const std::string line = client(db, std::string("CHECKSUM TABLE ") + table);
      figures += line.substr(line.find('\t'));
    }
    return figures;
  };
  EXPECT_EQ(sums(m_copy), sums(database()));
  EXPECT_EQ(client(m_copy, "SELECT COUNT(*) FROM v"), "2\n");

  progress = run(true);
  ASSERT_TRUE(progress->finished);
  EXPECT_GT(progress->error, 0);
  EXPECT_EQ(Glib::file_get_contents(m_file), dumped);
}

// Where the account may hold commits back for a moment, the rows are read on several sessions in one
// snapshot; where it may not, on one. The file is the same, byte for byte: rows read ahead wait for
// the tables before them, also where a schema's tables are written in the order of their references
// (zparent before child), not in the order their reading was announced, and where a table is dumped
// again after its database.
TEST_F(DumpHostServer, ADumpOnSeveralSessionsWritesTheFileOfADumpOnOne) {
  sql("CREATE TABLE wide (id INT PRIMARY KEY, body VARCHAR(80), twice INT AS (id * 2) STORED);"
      "INSERT INTO wide (id, body) SELECT seq, CONCAT(REPEAT('y', seq % 70), '\\\\''') FROM seq_1_to_30000;"
      "CREATE TABLE `odd``name` (id INT PRIMARY KEY, b VARBINARY(8));"
      "INSERT INTO `odd``name` SELECT seq, UNHEX(HEX(seq)) FROM seq_1_to_3000;"
      "CREATE TABLE nothing (id INT);"
      "CREATE TABLE nulls (id INT, note TEXT); INSERT INTO nulls VALUES (1, NULL), (NULL, 'x');"
      "CREATE TABLE tail (id INT PRIMARY KEY); INSERT INTO tail SELECT seq FROM seq_1_to_20000;"
      "CREATE VIEW v AS SELECT id FROM tail;"
      "CREATE TRIGGER tr BEFORE INSERT ON nulls FOR EACH ROW SET NEW.note = CONCAT('t;', NEW.note);"
      "CREATE TABLE zparent (id INT PRIMARY KEY); INSERT INTO zparent SELECT seq FROM seq_1_to_500;"
      "CREATE TABLE child (id INT PRIMARY KEY, zid INT, FOREIGN KEY (zid) REFERENCES zparent (id));"
      "INSERT INTO child SELECT seq, seq FROM seq_1_to_500;");
  for (int i = 0; i < 6; ++i)
    sql("CREATE TABLE k" + std::to_string(i) + " (id INT PRIMARY KEY); INSERT INTO k" + std::to_string(i) +
        " VALUES (" + std::to_string(i) + ")");
  // Tables dumped as objects of their own, one of them gone: the others are read ahead all the same.
  ThreadRunHost::Objects tables;
  for (const char* name : {"tail", "gone", "odd`name", "nothing", "wide"})
    tables.push_back(orvandel::model::meta::MetaTable::create_with_names(database(), database(), name));
  // Each dump as it is read on several sessions, then on one; the files and the failures are the same.
  std::vector<std::string> files;
  std::vector<int> errors;
  auto dump = [&](const ThreadRunHost::Objects& objects) {
    auto progress = run(false, objects);
    // Other tests' DDL may keep the commits from being held within the wait the dump allows.
    for (int attempt = 1; attempt < 3 && m_sessions < 2 && m_user.empty(); ++attempt) progress = run(false, objects);
    EXPECT_TRUE(progress->finished);
    EXPECT_EQ(m_sessions > 1, m_user.empty());
    errors.push_back(progress->error);
    files.push_back(Glib::file_get_contents(m_file));
  };
  const ThreadRunHost::Objects again = {orvandel::model::meta::MetaDatabase::create_with_name(database()),
                                        tables.front()};
  dump({});
  dump(tables);
  dump(again);
  EXPECT_EQ(errors[0], 0);
  EXPECT_EQ(errors[2], 0);
  EXPECT_LT(files[0].find("CREATE TABLE IF NOT EXISTS `zparent`"), files[0].find("CREATE TABLE IF NOT EXISTS `child`"));
  EXPECT_NE(files[0].find("INSERT INTO `odd``name` (`id`, `b`) VALUES (1,X'01'),"), std::string::npos);
  EXPECT_NE(files[1].find("INSERT INTO `tail` (`id`) VALUES (1),"), std::string::npos);

  m_user = "'" + database() + "_r'@'%'";
  client("", "DROP USER IF EXISTS " + m_user + "; CREATE USER " + m_user + " IDENTIFIED BY 'Reader-1'; GRANT SELECT, " +
                 "SHOW VIEW, TRIGGER ON `" + database() + "`.* TO " + m_user);
  auto reader = account();
  reader.user = database() + "_r";
  reader.password = "Reader-1";
  m_connection->close();
  m_connection = open_as(reader);
  dump({});
  dump(tables);
  dump(again);
  EXPECT_TRUE(files[3] == files[0]);
  EXPECT_TRUE(files[4] == files[1]);
  EXPECT_TRUE(files[5] == files[2]);
  EXPECT_EQ(errors[4], errors[1]);
  EXPECT_EQ(errors[5], 0);
}

// Rows committed together are in the dump together, though their tables are read on different
// sessions while another session keeps committing.
TEST_F(DumpHostServer, TablesReadOnSeveralSessionsAgreeWhileCommitsGoOn) {
  sql("CREATE TABLE a (id INT PRIMARY KEY); CREATE TABLE b (id INT PRIMARY KEY)");
  auto writer = open_as(account());
  std::atomic<bool> stop{false};
  std::thread committing([&] {
    for (int n = 1; !stop; ++n) {
      const std::string id = std::to_string(n);
      try {
        writer->execute("START TRANSACTION; INSERT INTO a VALUES (" + id + "); INSERT INTO b VALUES (" + id +
                        "); COMMIT");
      } catch (const Glib::Error& error) {
        ADD_FAILURE() << error.what();
        return;
      }
    }
  });
  // The rows of a table as the dump's statement lists them.
  auto rows_of = [](const std::string& dump, const std::string& table) {
    const std::string head = "INSERT INTO `" + table + "` (`id`) VALUES ";
    const auto at = dump.find(head);
    if (at == std::string::npos) return std::string();
    const auto from = at + head.size();
    return dump.substr(from, dump.find(';', from) - from);
  };
  // The commits are held back for at most a second; on a busy machine one commit can take longer,
  // and that dump rightly reads on one session. Go on until one round read on several.
  int several = 0;
  for (int round = 0; round < 5 || (several == 0 && round < 40); ++round) {
    auto progress = run(false);
    ASSERT_TRUE(progress->finished);
    EXPECT_EQ(progress->error, 0);
    several += m_sessions > 1 ? 1 : 0;
    const std::string dumped = Glib::file_get_contents(m_file);
    const std::string a = rows_of(dumped, "a"), b = rows_of(dumped, "b");
    EXPECT_TRUE(a == b) << "round " << round << ": " << a.size() << " against " << b.size() << " bytes of rows";
  }
  stop = true;
  committing.join();
  writer->close();
  EXPECT_GT(several, 0);
}

}  // namespace
}  // namespace orvandel::interface::dumper::dump_host_server_test
