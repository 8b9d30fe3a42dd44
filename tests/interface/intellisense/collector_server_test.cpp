/*
 * Fills completion dictionaries from a real server and compares them with a catalogue the fixture
 * creates. Two tests run the collector directly on the test's own thread, so its results can be
 * read as soon as it returns. The last one goes through the collector thread and the manager of
 * dictionaries, which are keyed by the connection's uuid, and has to wait on the main loop for
 * both filling and clearing.
 */
#include "interface/intellisense/my_sql_collector.hpp"

#include <glibmm/main.h>

#include "interface/intellisense/collector_thread.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/vendor_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::intellisense::collector_server_test {
namespace {

// Three databases: the test's own with tables (one named with a quote), a view, a procedure and a
// function, and two more with one table each.
class CollectorServer : public tests::ServerTest {
protected:
  // Creates the catalogue first and opens the connection under test afterwards, with the log's
  // uuid, which the thread test later uses as its key.
  void SetUp() override {
    ServerTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so without this check
    // the statements below would run without a usable server.
    if (HasFatalFailure()) return;
    // Both names are derived from the test's own database, so they differ from those of another
    // test's database.
    m_second = database() + "_b";
    m_third = database() + "_c";
    sql("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, total DECIMAL(10,2) COMMENT 'sum <due>');"
        "CREATE TABLE `it's` (a INT, b VARCHAR(5));"
        "CREATE VIEW v_orders AS SELECT id, total FROM orders;"
        "CREATE PROCEDURE refill(IN a INT, OUT b VARCHAR(10)) COMMENT 'fills' SET b = 'x';"
        "CREATE PROCEDURE ping() SELECT 1;"
        "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2;"
        "CREATE DATABASE `" +
        m_second + "`; CREATE TABLE `" + m_second +
        "`.items (sku CHAR(8));"
        "CREATE DATABASE `" +
        m_third + "`; CREATE TABLE `" + m_third + "`.notes (body TEXT);");
    m_connection = vossa::supports::database::mysql::MySQLConnection::create();
    m_connection->open(tests::test_profile(account(), database(), m_log.uuid()), nullptr);
    m_vendor = VendorSetting::create();
    // The lists are replaced by two short ones, so the positions and signatures expected below do
    // not depend on a vendor file.
    m_vendor->get_keywords() = {"SELECT", "FROM"};
    m_vendor->get_functions() = {"ROUND()", "INT ABS(X)"};
  }
  // This runs even when the set-up stopped early, so each step checks that its part was reached.
  // The third name is set right after the second, so one check covers both.
  void TearDown() override {
    if (m_connection) m_connection->close();
    if (!m_second.empty()) sql("DROP DATABASE IF EXISTS `" + m_second + "`; DROP DATABASE IF EXISTS `" + m_third + "`");
    ServerTest::TearDown();
  }

  // Looks a member up by its exact database, entity and name. The host is searched only by the
  // first letter, with a limit high enough not to cut the list, and the exact comparison is made
  // here. Null means there is no such member.
  DataHost::Member find(const DataHost& host, const std::string& database, const std::string& entity,
                        const std::string& name) {
    DataHost::Members all;
    host.get_members(all, name.substr(0, 1), 1000000);
    for (const auto& member : all)
      if (member->get_database() == database && member->get_entity() == entity && member->get_name() == name)
        return member;
    return {};
  }

  tests::ServerLog m_log;
  std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> m_connection;
  std::shared_ptr<VendorSetting> m_vendor;
  std::string m_second, m_third;
};

TEST_F(CollectorServer, FillsVendorListsDatabasesRoutinesTablesAndColumns) {
  auto host = DataHost::create(database());
  MySQLCollector(m_vendor).collect(*host, *m_connection);
  const std::string db = database();

  std::string signature;
  // The entry "INT ABS(X)" is filed under the bare name ABS, with the whole text kept as its
  // signature.
  EXPECT_TRUE(host->get_member_signature("", "", "ABS", signature));
  EXPECT_EQ(signature, "INT ABS(X)");
  ASSERT_TRUE(host->query("", "", "SELECT"));
  // The index is the place in the vendor's list counted from 0: SELECT is 0, FROM is 1.
  EXPECT_EQ(host->query("", "", "FROM")->get_index(), 1);

  // Each database is entered twice: as a DATABASE that belongs to nothing, and as a SCHEMA filed
  // under its own name.
  for (const auto& name : {db, m_second, m_third}) {
    auto entry = find(*host, "", "", name);
    ASSERT_TRUE(entry) << name;
    EXPECT_EQ(entry->get_category(), MemberType::DATABASE);
    auto schema = find(*host, name, "", name);
    ASSERT_TRUE(schema) << name;
    EXPECT_EQ(schema->get_category(), MemberType::SCHEMA);
    EXPECT_EQ(schema->get_schema(), "");
  }

  auto refill = host->query(db, "", "refill");
  ASSERT_TRUE(refill);
  EXPECT_EQ(refill->get_category(), MemberType::PROCEDURE);
  // Types are spelled as the server reports them, so the declared INT comes back as int(11).
  EXPECT_EQ(refill->get_signature(), "refill(IN a int(11),OUT b varchar(10))");
  EXPECT_EQ(refill->get_comment(), "fills");
  EXPECT_EQ(host->query(db, "", "ping")->get_signature(), "ping()");
  auto twice = host->query(db, "", "twice");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->get_category(), MemberType::FUNCTION);
  // A function's signature starts with its return type, which a procedure's does not have.
  EXPECT_EQ(twice->get_signature(), "int(11) twice(IN x int(11))");

  EXPECT_EQ(host->query(db, "", "orders")->get_category(), MemberType::TABLE);
  EXPECT_EQ(host->query(db, "", "v_orders")->get_category(), MemberType::VIEW);
  DataHost::Members columns;
  // The empty prefix matches every column of the table.
  host->get_members_by_fullname(columns, db, "orders", "", 100);
  ASSERT_EQ(columns.size(), 3u);
  auto total = host->query(db, "orders", "total");
  ASSERT_TRUE(total);
  // Columns count from 0 in table order: id 0, customer_id 1, total 2.
  EXPECT_EQ(total->get_index(), 2);
  EXPECT_EQ(total->get_type_name(), "decimal(10,2)");
  EXPECT_EQ(total->get_signature(), "total decimal(10,2)");
  // The comment is kept as plain text, its angle brackets not escaped.
  EXPECT_EQ(total->get_comment(), "sum <due>");
  // A view numbers its own columns, so total, third in the table, is at 1 here.
  EXPECT_EQ(host->query(db, "v_orders", "total")->get_index(), 1);

  // A quote in a name is only text in the catalogue queries.
  EXPECT_TRUE(host->query(db, "", "it's"));
  EXPECT_EQ(host->query(db, "it's", "b")->get_index(), 1);
  // The connection was opened on the first database, yet the columns of the others are collected
  // too.
  auto sku = find(*host, m_second, "items", "sku");
  ASSERT_TRUE(sku);
  EXPECT_EQ(sku->get_schema(), m_second);
  // A query that failed for something not checked above would show only in the log, so that is
  // searched as well.
  for (const auto& line : m_log.messages()) EXPECT_EQ(line.find("Failed to collec"), std::string::npos) << line;
}

TEST_F(CollectorServer, AStopRequestLeavesOnlyListsDatabasesAndSchemas) {
  auto host = DataHost::create(database());
  // Set before collecting starts, so the stop request already stands at the collector's first
  // check. Tables and routines are left out, while the vendor lists and the names of databases are
  // still filled in.
  host->set_thread_exited(true);
  MySQLCollector(m_vendor).collect(*host, *m_connection);
  EXPECT_TRUE(host->query("", "", "SELECT"));
  EXPECT_TRUE(find(*host, database(), "", database()));
  EXPECT_FALSE(host->query(database(), "", "orders"));
  EXPECT_FALSE(host->query(database(), "", "refill"));
}

TEST_F(CollectorServer, TheThreadFillsTheRegisteredDictionaryAndStopClearsIt) {
  std::shared_ptr<vossa::contracts::database::IConnection> connection = m_connection;
  auto& threads = CollectorThread::get_singleton();
  threads.start(connection, "", 10);
  // The dictionary is registered by the time start returns, though it may still be empty.
  auto host = DataHostManager::get_singleton().get_datahost(m_log.uuid());
  ASSERT_TRUE(host);
  EXPECT_EQ(host->get_database_default(), database());
  // Filling goes on in the background, so the test runs the main loop until a known column
  // appears, for 20 seconds at most.
  ASSERT_TRUE(tests::iterate_until([&] { return host->query(database(), "orders", "id") != nullptr; },
                                   std::chrono::seconds(20)));
  // No join is asked for, so the call may return while the thread is still at work; the dictionary
  // leaving the manager marks the end.
  threads.stop(m_log.uuid());
  ASSERT_TRUE(tests::iterate_until([&] { return !DataHostManager::get_singleton().get_datahost(m_log.uuid()); },
                                   std::chrono::seconds(20)));
  // The pointer held here outlasts the manager's entry, which lets the test see that the
  // dictionary was emptied and not just taken off the list.
  EXPECT_EQ(host->size(), 0u);
}

}  // namespace
}  // namespace orvandel::interface::intellisense::collector_server_test
