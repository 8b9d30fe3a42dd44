/*
 * Checks the database fixture against a real server: first from inside a test that uses it, then
 * from outside, by driving a second fixture by hand and looking for its database after each step.
 */
#include "tests/support/server_fixture.hpp"

namespace orvandel::tests::server_fixture_server_test {
namespace {

class ServerFixture : public ServerTest {};

TEST_F(ServerFixture, CreatesItsDatabaseAndLoadsTheShop) {
  EXPECT_EQ(sql("SELECT DATABASE()"), database() + "\n");
  load_shop();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM customers"), "500\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM order_items"), "6000\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE()"), "2\n");
}

TEST(ServerFixtureLifecycle, DropsItsDatabaseAfterTheTest) {
  // The using declarations make the protected steps callable from here, and the empty body makes
  // the class concrete.
  struct Probe : ServerTest {
    void TestBody() override {}
    using ServerTest::database;
    using ServerTest::SetUp;
    using ServerTest::TearDown;
  } probe;
  probe.SetUp();
  ASSERT_FALSE(probe.database().empty());
  auto account = test_server_account();
  ASSERT_TRUE(account) << no_server_message;
  const std::string count =
      "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" + probe.database() + "'";
  // No database is selected, since the same query must still connect after the drop.
  EXPECT_EQ(run_client(*account, "", count).output, "1\n");
  probe.TearDown();
  EXPECT_EQ(run_client(*account, "", count).output, "0\n");
}

}  // namespace
}  // namespace orvandel::tests::server_fixture_server_test
