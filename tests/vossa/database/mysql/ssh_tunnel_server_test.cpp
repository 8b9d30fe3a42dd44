#include <algorithm>
#include <csignal>
#include <thread>

#include <arpa/inet.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "marnel/data/value_object.hpp"
#include "tests/support/local_sshd.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/tunnel_process.hpp"

namespace ssh_tunnel_server_test {
namespace {

using orvandel::tests::iterate_until;
using orvandel::tests::ScratchFolder;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::DBStatus;
using orvandel::vossa::supports::database::TunnelProcess;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

bool alive(int pid) { return pid > 0 && kill(pid, 0) == 0; }

// An sshd of the test's own on 127.0.0.1, accepting one generated key for the current user.
class SshTunnelServer : public orvandel::tests::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    m_forward = account().port + 10000;
    ASSERT_FALSE(TunnelProcess::accepts(m_forward)) << "port " << m_forward << " is taken; the tunnel needs it";
    std::string error;
    ASSERT_TRUE(m_sshd.start(m_folder, error)) << error;

    m_connection = MySQLConnection::create();
    m_connection->set_known_hosts_file(m_folder.file("known_hosts"));
  }

  void TearDown() override {
    m_connection.reset();
    ServerTest::TearDown();
  }

  std::shared_ptr<orvandel::model::setting::Server> profile() const {
    auto server = orvandel::tests::test_profile(account(), database(), m_log.uuid());
    server->set_ssh_using(true);
    server->set_ssh_process("ssh");
    server->set_ssh_port(static_cast<std::uint16_t>(m_sshd.port()));
    server->set_ssh_username(g_get_user_name());
    server->set_ssh_auth_type("key_file");
    server->set_ssh_key_private_file(m_folder.file("client_key"));
    return server;
  }

  ServerLog m_log;
  ScratchFolder m_folder;
  orvandel::tests::LocalSshd m_sshd;
  unsigned m_forward = 0;
  std::shared_ptr<MySQLConnection> m_connection;
};

// One test: the forward's local port is fixed by the database port, so two tunnels of these tests
// cannot run side by side.
TEST_F(SshTunnelServer, RunsQueriesThroughTheTunnelAndLeavesNoToolBehind) {
  // A key sshd does not know fails the open with the tool's own words and leaves nothing running.
  {
    auto server = profile();
    std::string error;
    ASSERT_TRUE(orvandel::tests::run_program(
        {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", m_folder.file("stranger")}, error))
        << error;
    server->set_ssh_key_private_file(m_folder.file("stranger"));
    try {
      m_connection->open(server, nullptr);
      ADD_FAILURE() << "opened with a key sshd does not know";
    } catch (const Glib::Error& error) {
      EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos) << error.what();
    }
    EXPECT_EQ(m_connection->get_status(), DBStatus::Unknown);
    EXPECT_EQ(m_connection->get_tunnel_pid(), 0);
    EXPECT_FALSE(TunnelProcess::accepts(m_forward));
  }

  m_connection->open(profile(), nullptr);
  const int first = m_connection->get_tunnel_pid();
  EXPECT_TRUE(alive(first));
  EXPECT_TRUE(TunnelProcess::accepts(m_forward));
  const auto lines = m_log.messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Lauch tunnel tool successfully."), lines.end());
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT DATABASE()")->to_string(), database());
  // A second profile of a server on the same port gets the next free local port, not a refusal.
  {
    auto second = MySQLConnection::create();
    second->set_known_hosts_file(m_folder.file("known_hosts"));
    second->open(profile(), nullptr);
    EXPECT_TRUE(alive(second->get_tunnel_pid()));
    EXPECT_NE(second->get_tunnel_pid(), first);
    EXPECT_EQ(second->execute_as_scalar("SELECT 40 + 2")->to_string(), "42");
    EXPECT_EQ(m_connection->execute_as_scalar("SELECT 1")->to_string(), "1");
    second->close();
  }
  // The kept profile still names the database itself; only the provider went through the forward.
  EXPECT_EQ(m_connection->get_server()->get_port(), account().port);
  m_connection->close();
  EXPECT_FALSE(alive(first));
  EXPECT_EQ(m_connection->get_tunnel_pid(), 0);
  EXPECT_FALSE(TunnelProcess::accepts(m_forward));

  // A reopen starts a new tool; an asynchronous open too; the connection's end stops the last one.
  m_connection->reopen();
  const int second = m_connection->get_tunnel_pid();
  EXPECT_TRUE(alive(second));
  bool done = false;
  m_connection->open_async(profile(), nullptr, [&](const auto& result) {
    m_connection->open_finish(result);
    done = true;
  });
  ASSERT_TRUE(iterate_until([&] { return done; }));
  const int third = m_connection->get_tunnel_pid();
  EXPECT_FALSE(alive(second));
  EXPECT_TRUE(alive(third));
  EXPECT_EQ(m_connection->execute_as_scalar("SELECT 1 + 1")->to_string(), "2");
  m_connection.reset();
  EXPECT_FALSE(alive(third));
  EXPECT_FALSE(TunnelProcess::accepts(m_forward));
}

}  // namespace
}  // namespace ssh_tunnel_server_test
