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
#include "tests/support/main_loop.hpp"
#include "tests/vossa/database/connection_test_support.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/database/tunnel_process.hpp"

namespace {

using orvandel::tests::iterate_until;
using orvandel::tests::ScratchFolder;
using orvandel::tests::ServerLog;
using orvandel::vossa::contracts::database::DBStatus;
using orvandel::vossa::supports::database::TunnelProcess;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

bool run(const std::vector<std::string>& arguments, std::string* error = nullptr) {
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  gchar* err = nullptr;
  gint status = 0;
  const bool spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                    nullptr, nullptr, &err, &status, nullptr);
  if (error && err) *error = err;
  g_free(err);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

unsigned free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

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
    ASSERT_TRUE(run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", m_folder.file("host_key")}, &error)) << error;
    ASSERT_TRUE(run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", m_folder.file("client_key")}, &error))
        << error;
    m_folder.write("authorized_keys", m_folder.read("client_key.pub"));
    m_ssh_port = free_port();
    m_folder.write("sshd_config", "Port " + std::to_string(m_ssh_port) + "\nListenAddress 127.0.0.1\nHostKey " +
                                      m_folder.file("host_key") + "\nAuthorizedKeysFile " +
                                      m_folder.file("authorized_keys") + "\nPidFile " + m_folder.file("sshd.pid") +
                                      "\nUsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                                      "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                      "PermitRootLogin prohibit-password\nAllowTcpForwarding yes\n");
    // As root, sshd wants its privilege separation folder.
    if (getuid() == 0) g_mkdir_with_parents("/run/sshd", 0755);
    const gchar* argv[] = {"/usr/sbin/sshd", "-D", "-e", "-f", nullptr, nullptr};
    const std::string config = m_folder.file("sshd_config");
    argv[4] = config.c_str();
    GError* spawn_error = nullptr;
    m_sshd = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDERR_SILENCE, &spawn_error);
    ASSERT_TRUE(m_sshd) << spawn_error->message;
    ASSERT_TRUE(iterate_until([&] { return TunnelProcess::accepts(m_ssh_port); }, std::chrono::seconds(5)))
        << "sshd did not start";

    m_connection = MySQLConnection::create();
    m_connection->set_known_hosts_file(m_folder.file("known_hosts"));
  }

  void TearDown() override {
    m_connection.reset();
    if (m_sshd) {
      g_subprocess_send_signal(m_sshd, SIGTERM);
      g_subprocess_wait(m_sshd, nullptr, nullptr);
      g_object_unref(m_sshd);
    }
    ServerTest::TearDown();
  }

  std::shared_ptr<orvandel::model::setting::Server> profile() const {
    auto server = orvandel::tests::test_profile(account(), database(), m_log.uuid());
    server->set_ssh_using(true);
    server->set_ssh_process("ssh");
    server->set_ssh_port(static_cast<std::uint16_t>(m_ssh_port));
    server->set_ssh_username(g_get_user_name());
    server->set_ssh_auth_type("key_file");
    server->set_ssh_key_private_file(m_folder.file("client_key"));
    return server;
  }

  ServerLog m_log;
  ScratchFolder m_folder;
  GSubprocess* m_sshd = nullptr;
  unsigned m_ssh_port = 0;
  unsigned m_forward = 0;
  std::shared_ptr<MySQLConnection> m_connection;
};

// One test: the forward's local port is fixed by the database port, so two tunnels of these tests
// cannot run side by side.
TEST_F(SshTunnelServer, RunsQueriesThroughTheTunnelAndLeavesNoToolBehind) {
  // A key sshd does not know fails the open with the tool's own words and leaves nothing running.
  {
    auto server = profile();
    ASSERT_TRUE(run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", m_folder.file("stranger")}));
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
