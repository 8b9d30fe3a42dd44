// A dump keeps each key's method as the table's definition states it: a MEMORY table's BTREE
// primary key comes back a BTREE one, not the engine's HASH, and an InnoDB key that states its
// engine's own BTREE still states it, among tables enough that their definitions are read side by side.
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/dumper/thread_run_host.hpp"
#include "marnel/meta/meta_database.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::dumper::dump_index_method_server_test {
namespace {

class DumpIndexMethodServer : public tests::ServerTest {
protected:
  void TearDown() override {
    if (!m_copy.empty()) tests::run_client(account(), "", "DROP DATABASE IF EXISTS `" + m_copy + "`");
    if (!m_path.empty()) g_remove(m_path.c_str());
    ServerTest::TearDown();
  }

  std::string show(const std::string& db) {
    std::string sql = "SHOW CREATE TABLE m; SHOW CREATE TABLE h; SHOW CREATE TABLE n";
    for (int i = 0; i < many; ++i) sql += "; SHOW CREATE TABLE n" + std::to_string(i);
    auto result = tests::run_client(account(), db, sql);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  }

  // Keyed tables enough that their CREATE texts are read side by side.
  static constexpr int many = 12;
  std::string m_copy;
  std::string m_path;
};

TEST_F(DumpIndexMethodServer, KeysComeBackWithTheMethodsTheirTablesState) {
  sql("CREATE TABLE m (a INT NOT NULL, b INT, c INT, PRIMARY KEY (a) USING BTREE, KEY kb (b),"
      " KEY kc (c) USING HASH) ENGINE=MEMORY;"
      "CREATE TABLE h (a INT NOT NULL, PRIMARY KEY (a) USING HASH) ENGINE=MEMORY;"
      "CREATE TABLE n (a INT NOT NULL, b INT, PRIMARY KEY (a) USING BTREE, KEY kb (b) USING BTREE) ENGINE=InnoDB;");
  for (int i = 0; i < many; ++i)
    sql("CREATE TABLE n" + std::to_string(i) + " (a INT NOT NULL, b INT, PRIMARY KEY (a)" +
        (i % 2 ? " USING BTREE" : "") + ", KEY kb (b)" + (i % 3 ? "" : " USING BTREE") + ") ENGINE=InnoDB");
  auto connection = vossa::supports::database::mysql::MySQLConnection::create();
  connection->open(tests::test_profile(account(), database(), "dump-index-method-test"), nullptr);
  m_path = Glib::build_filename(g_get_tmp_dir(), database() + "-methods.sql");
  auto progress = vossa::contracts::ThreadProgress::create();
  ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), connection,
                        {orvandel::model::meta::MetaDatabase::create_with_name(database())}, "MySQL",
                        Gio::File::create_for_path(m_path), "")
      ->thread_func();
  connection->close();
  ASSERT_TRUE(progress->finished);
  EXPECT_EQ(progress->error, 0) << (progress->messages.empty() ? "" : progress->messages.front());

  m_copy = database() + "_copy";
  auto loaded = tests::run_client(account(), "",
                                  "DROP DATABASE IF EXISTS `" + m_copy + "`; CREATE DATABASE `" + m_copy + "`; USE `" +
                                      m_copy + "`;\nsource " + m_path);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  const std::string expected = show(database());
  ASSERT_NE(expected.find("PRIMARY KEY (`a`) USING BTREE"), std::string::npos) << expected;
  ASSERT_NE(expected.find("KEY `kb` (`b`) USING BTREE"), std::string::npos) << expected;
  EXPECT_EQ(show(m_copy), expected);
}

}  // namespace
}  // namespace orvandel::interface::dumper::dump_index_method_server_test
