#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "interface/business/connection_manager.hpp"
#include "marnel/data/value_object.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/stall_proxy.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace connection_manager_server_test {
namespace {

using orvandel::interface::business::ConnectionManager;
using orvandel::tests::iterate_until;
using orvandel::vossa::contracts::database::DBStatus;

class ConnectionManagerServer : public orvandel::tests::ServerTest {
protected:
  std::shared_ptr<orvandel::model::setting::Server> profile() const {
    auto server = orvandel::tests::test_profile(account(), database(), m_log.uuid());
    // Saved profiles hold their secrets in the stored form.
    orvandel::vossa::helpers::PasswordHelper::encrypt_password(*server);
    return server;
  }

  // Sessions of the server that sit in this test's database.
  int sessions() const {
    auto result = orvandel::tests::run_client(
        account(), "", "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + database() + "'");
    EXPECT_TRUE(result.ok) << result.error;
    return std::stoi(result.output);
  }

  orvandel::tests::ServerLog m_log;
  ConnectionManager m_manager;
};

TEST_F(ConnectionManagerServer, TwoOpensAtOnceShareOneConnectionAndTheLastReleaseClosesIt) {
  auto saved = profile();
  const std::string stored = saved->get_password();
  ConnectionManager::ConnectionPtr first, second;
  std::thread other([&] { first = m_manager.open(saved, false); });
  second = m_manager.open(saved, true);
  other.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(m_manager.holders(saved->get_uuid()), 2);
  EXPECT_EQ(sessions(), 1);
  // The connection has its own copy with the plain password; the saved profile keeps its form.
  EXPECT_NE(first->get_server(), saved);
  EXPECT_EQ(first->get_server()->get_password(), account().password);
  EXPECT_EQ(saved->get_password(), stored);
  EXPECT_EQ(m_manager.get_saved_profile(*first), saved);

  // An asynchronous open of the same profile gets the same object too.
  ConnectionManager::ConnectionPtr third;
  m_manager.open_async(saved, false, [&](const auto& result) { third = m_manager.open_finish(result); });
  ASSERT_TRUE(iterate_until([&] { return third != nullptr; }));
  EXPECT_EQ(third, first);

  m_manager.release(third);
  m_manager.release(second);
  EXPECT_EQ(first->get_status(), DBStatus::Opened);
  EXPECT_EQ(first->execute_as_scalar("SELECT DATABASE()")->to_string(), database());
  m_manager.release(first);
  EXPECT_EQ(m_manager.lookup(saved->get_uuid()), nullptr);
  ASSERT_TRUE(iterate_until([&] { return first->get_status() != DBStatus::Opened; }));
  EXPECT_TRUE(iterate_until([&] { return sessions() == 0; }));
}

TEST_F(ConnectionManagerServer, APrivateTestConnectionLeavesTheSharedOneOpen) {
  auto saved = profile();
  auto shared = m_manager.open(saved, true);
  ConnectionManager::ConnectionPtr tested;
  bool done = false;
  m_manager.open_private_async(saved->clone(), [&](const auto& result) {
    tested = m_manager.open_finish(result);
    done = true;
  });
  ASSERT_TRUE(iterate_until([&] { return done; }));
  ASSERT_TRUE(tested);
  EXPECT_NE(tested, shared);
  EXPECT_EQ(sessions(), 2);
  tested->close();
  EXPECT_EQ(shared->get_status(), DBStatus::Opened);
  EXPECT_EQ(m_manager.lookup(saved->get_uuid()), shared);
  EXPECT_EQ(shared->execute_as_scalar("SELECT 1 + 1")->to_string(), "2");
  m_manager.close();
  EXPECT_EQ(shared->get_status(), DBStatus::Closed);
  EXPECT_EQ(m_manager.lookup(saved->get_uuid()), nullptr);
}

TEST_F(ConnectionManagerServer, ClosedConnectionIsForgottenAndFailuresRegisterNothing) {
  auto saved = profile();
  auto connection = m_manager.open(saved, false);
  connection->close();  // a holder that closes anyway
  iterate_until([&] { return m_manager.lookup(saved->get_uuid()) == nullptr; }, std::chrono::seconds(1));
  EXPECT_EQ(m_manager.lookup(saved->get_uuid()), nullptr);
  auto fresh = m_manager.open(saved, false);
  EXPECT_NE(fresh, connection);
  EXPECT_EQ(fresh->get_status(), DBStatus::Opened);

  for (const char* provider : {"MariaDB", "mysql", ""}) {
    auto other = profile();
    other->set_uuid(std::string("other-") + provider);
    other->set_provider(provider);
    try {
      m_manager.open(other, false);
      ADD_FAILURE() << provider;
    } catch (const Glib::Error& error) {
      EXPECT_EQ(error.domain(), g_quark_from_static_string("UI"));
      EXPECT_EQ(error.code(), -1);
      EXPECT_STREQ(error.what(), "This database is not supported");
    }
    EXPECT_EQ(m_manager.lookup(other->get_uuid()), nullptr);
  }

  auto wrong = profile();
  wrong->set_uuid("wrong-password");
  wrong->set_password("not the password");
  EXPECT_THROW(m_manager.open(wrong, false), Glib::Error);
  EXPECT_EQ(m_manager.lookup("wrong-password"), nullptr);
  m_manager.close();
}

TEST_F(ConnectionManagerServer, AReopenThatWaitsForTheServerHoldsNoOneElseUp) {
  auto saved = profile();
  auto connection = m_manager.open(saved, false);
  auto other = profile();
  other->set_uuid("other-profile");
  auto second = m_manager.open(other, false);
  // The registered connection fails, and its server stops answering before the next open.
  auto proxy = std::make_unique<orvandel::tests::StallProxy>(account().host, account().port);
  proxy->stall();
  connection->get_server()->set_port(static_cast<std::uint16_t>(proxy->port()));
  connection->set_status(DBStatus::Failed);
  auto reopen = std::async(std::launch::async, [&] { return m_manager.open(saved, false); });
  // The reopen has taken its hold and gone on to the server, outside the registry's lock.
  ASSERT_TRUE(iterate_until([&] { return m_manager.holders(saved->get_uuid()) == 2; }));
  ASSERT_EQ(reopen.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Meanwhile the registry answers at once: a page of another connection closes, lookups find.
  auto release = std::async(std::launch::async, [&] {
    m_manager.release(second);
    return m_manager.lookup(saved->get_uuid());
  });
  ASSERT_EQ(release.wait_for(std::chrono::seconds(3)), std::future_status::ready) << "the registry waits for a reopen";
  EXPECT_EQ(release.get(), connection);
  EXPECT_EQ(m_manager.lookup(other->get_uuid()), nullptr);
  EXPECT_EQ(m_manager.holders(saved->get_uuid()), 2);

  // The server goes away for good: the reopen fails, and its hold is given back.
  proxy.reset();
  EXPECT_THROW(reopen.get(), Glib::Error);
  EXPECT_EQ(m_manager.holders(saved->get_uuid()), 1);
}

}  // namespace
}  // namespace connection_manager_server_test
