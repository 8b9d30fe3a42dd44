#include "interface/dumper/thread_run_host.hpp"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "marnel/meta/meta_database.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper {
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
    if (m_connection) m_connection->close();
    g_remove(m_file.c_str());
    ServerTest::TearDown();
  }

  // Dumps the test's database into m_file on this thread; `cancelled` cancels it before it starts.
  std::shared_ptr<vossa::contracts::ThreadProgress> run(bool cancelled) {
    auto progress = vossa::contracts::ThreadProgress::create();
    auto host = ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), m_connection,
                                      {model::meta::MetaDatabase::create_with_name(database())}, "MySQL",
                                      Gio::File::create_for_path(m_file), "");
    if (cancelled) host->cancel();
    host->thread_func();
    return progress;
  }

  std::string client(const std::string& db, const std::string& sql) {
    auto result = tests::run_client(account(), db, sql);
    EXPECT_TRUE(result.ok) << sql << "\n" << result.error;
    return result.output;
  }

  std::shared_ptr<vossa::contracts::database::IConnection> m_connection;
  std::string m_file;
  std::string m_copy;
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

}  // namespace
}  // namespace orvandel::interface::dumper
