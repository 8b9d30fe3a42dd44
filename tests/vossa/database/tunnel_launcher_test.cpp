#include "vossa/supports/database/tunnel_launcher.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glibmm/error.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "marnel/setting/server.hpp"

namespace tunnel_launcher_test {
namespace {

using orvandel::model::setting::Server;
using orvandel::vossa::supports::database::TunnelCommand;
using orvandel::vossa::supports::database::TunnelLauncher;
using Argv = std::vector<std::string>;
using Environment = std::map<std::string, std::string>;

// Must stay defined before SSH_OPTIONS: objects at namespace scope in one file are initialized in
// order of definition, and one option below is concatenated from this string.
const std::string KNOWN_HOSTS = "/home/ann/.cache/orvandel/known_hosts";
// Expected in this order right after the ssh program name in the ssh cases; the plink cases spell
// out their own arguments without them. The quotes around the known hosts path are part of the
// argument, because ssh reads the option value as a list separated by spaces and would otherwise
// split a path that contains one.
const Argv SSH_OPTIONS = {"-N",
                          "-o",
                          "ExitOnForwardFailure=yes",
                          "-o",
                          "StrictHostKeyChecking=accept-new",
                          "-o",
                          "UserKnownHostsFile=\"" + KNOWN_HOSTS + "\"",
                          "-o",
                          "ConnectTimeout=10",
                          "-o",
                          "ServerAliveInterval=30"};

// Concatenates the parts in the order given, so that a case can put the shared SSH_OPTIONS between
// its program name and its own arguments.
Argv join(std::initializer_list<Argv> parts) {
  Argv all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Baseline for the ssh cases. No ssh host, auth type or password is set, and the expected vectors
// show the result: the database host "dbhost" is then also the machine ssh connects to.
std::shared_ptr<Server> ssh_profile() {
  auto server = Server::create();
  server->set_host("dbhost");
  server->set_port(3306);
  server->set_ssh_using(true);
  server->set_ssh_process("ssh");
  server->set_ssh_port(22);
  server->set_ssh_username("u");
  return server;
}

// Baseline for the HTTP cases, with authentication and TLS files left as a new profile has them; a
// test that needs them sets them itself.
std::shared_ptr<Server> http_profile() {
  auto server = Server::create();
  server->set_host("dbhost");
  server->set_port(3306);
  server->set_http_using(true);
  server->set_http_process("wstunnel");
  server->set_http_protocol("wss");
  server->set_http_host("tunnel.example.com");
  server->set_http_port(443);
  return server;
}

TEST(TunnelLauncher, BuildsTheArgumentVectorOfEveryTool) {
  // Both the argument vector and the environment are compared in full, so an empty environment in
  // a case asserts that nothing at all is handed over there.
  struct Case {
    const char* name;
    std::function<void(Server&)> change;
    Argv argv;
    Environment environment;
  };
  const std::vector<Case> cases = {
      {"ssh with a key file",
       [](Server& s) {
         // BatchMode=yes is expected whenever ssh gets no password, so that it fails instead of
         // waiting for an answer nobody can type. IdentitiesOnly=yes limits ssh to the configured
         // key instead of also trying others from an agent.
         s.set_ssh_auth_type("key_file");
         s.set_ssh_key_private_file("/home/ann/.ssh/id_ed25519");
       },
       join({{"ssh"},
             SSH_OPTIONS,
             {"-o", "BatchMode=yes", "-p", "22", "-l", "u", "-i", "/home/ann/.ssh/id_ed25519", "-o",
              "IdentitiesOnly=yes", "-L", "127.0.0.1:13306:dbhost:3306", "--", "dbhost"}}),
       {}},
      {"ssh with a password",
       [](Server& s) {
         // The password travels in SSHPASS, which "sshpass -e" reads, and stays out of the
         // argument vector, which process listings show. BatchMode is absent here because it would
         // turn off the very prompt that sshpass answers.
         s.set_ssh_auth_type("password");
         s.set_ssh_password("pa ss\"word'");
       },
       join({{"sshpass", "-e", "ssh"},
             SSH_OPTIONS,
             {"-o", "NumberOfPasswordPrompts=1", "-o", "PubkeyAuthentication=no", "-p", "22", "-l", "u", "-L",
              "127.0.0.1:13306:dbhost:3306", "--", "dbhost"}}),
       {{"SSHPASS", "pa ss\"word'"}}},
      {"ssh to a host of its own, without user or secret",
       [](Server& s) {
         // An empty user drops the whole "-l" pair rather than passing an empty value. The own ssh
         // host replaces only the last argument; the forward still leads to dbhost:3306, as seen
         // from the bastion.
         s.set_ssh_host("bastion");
         s.set_ssh_username("");
         s.set_ssh_process("/usr/local/bin/ssh");
       },
       join({{"/usr/local/bin/ssh"},
             SSH_OPTIONS,
             {"-o", "BatchMode=yes", "-p", "22", "-L", "127.0.0.1:13306:dbhost:3306", "--", "bastion"}}),
       {}},
      {"plink with a password",
       [](Server& s) {
         // The tool is recognized as plink despite its directory and ".exe". No auth type is set,
         // so the password alone is enough to bring in sshpass. The port option is a capital "-P",
         // and no "--" precedes the host.
         s.set_ssh_process("/opt/putty/plink.exe");
         s.set_ssh_password("pw");
       },
       {"sshpass", "-e", "/opt/putty/plink.exe", "-ssh", "-N", "-P", "22", "-l", "u", "-L",
        "127.0.0.1:13306:dbhost:3306", "dbhost"},
       {{"SSHPASS", "pw"}}},
      {"plink with a key",
       [](Server& s) {
         // With a key instead of a password, "-batch" takes the place that BatchMode=yes has for
         // ssh.
         s.set_ssh_process("plink");
         s.set_ssh_auth_type("key_file");
         s.set_ssh_key_private_file("k.ppk");
       },
       {"plink", "-ssh", "-N", "-batch", "-P", "22", "-l", "u", "-i", "k.ppk", "-L", "127.0.0.1:13306:dbhost:3306",
        "dbhost"},
       {}},
      {"an IPv6 database host stands in brackets",
       [](Server& s) { s.set_host("::1"); },
       join({{"ssh"},
             SSH_OPTIONS,
             {"-o", "BatchMode=yes", "-p", "22", "-l", "u", "-L", "127.0.0.1:13306:[::1]:3306", "--", "::1"}}),
       {}},
  };
  // Each case gets a fresh profile, so a field changed by one case cannot leak into the next.
  for (const auto& c : cases) {
    auto server = ssh_profile();
    c.change(*server);
    const auto command = TunnelLauncher::build_command(*server, KNOWN_HOSTS);
    ASSERT_TRUE(command) << c.name;
    EXPECT_EQ(command->argv, c.argv) << c.name;
    EXPECT_EQ(command->environment, c.environment) << c.name;
    // The default local port is the database port plus 10000: 3306 gives 13306.
    EXPECT_EQ(command->local_port, 13306u) << c.name;
  }
}

TEST(TunnelLauncher, BuildsTheHttpTunnelsWhichWinOverSsh) {
  auto wstunnel = http_profile();
  // Both kinds of tunnel are now switched on, and the expected command is still the wstunnel one.
  wstunnel->set_ssh_using(true);
  auto command = TunnelLauncher::build_command(*wstunnel, KNOWN_HOSTS);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->argv,
            (Argv{"wstunnel", "client", "-L", "tcp://13306:dbhost:3306", "wss://tunnel.example.com:443"}));
  EXPECT_TRUE(command->environment.empty());

  // Another client: TLS files for https and wss (even empty ones), credentials in AUTH.
  auto other = http_profile();
  other->set_http_process("chisel");
  other->set_http_auth(true);
  other->set_http_username("joe");
  // The colon and the space in the password must arrive unescaped: the expected AUTH value is
  // user, colon, password, thus "joe:s:cret word".
  other->set_http_password("s:cret word");
  other->set_http_ca_file("/etc/ca.pem");
  command = TunnelLauncher::build_command(*other, KNOWN_HOSTS);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->argv, (Argv{"chisel", "client", "--tls-ca", "/etc/ca.pem", "--tls-cert", "", "--tls-key", "",
                                 "wss://tunnel.example.com:443", "127.0.0.1:13306:dbhost:3306"}));
  EXPECT_EQ(command->environment, (Environment{{"AUTH", "joe:s:cret word"}}));

  // The same profile is used again: its CA file, user and password are still set, but plain http
  // must drop the TLS options and switched-off authentication must drop AUTH.
  other->set_http_protocol("http");
  other->set_http_auth(false);
  command = TunnelLauncher::build_command(*other, KNOWN_HOSTS);
  EXPECT_EQ(command->argv, (Argv{"chisel", "client", "http://tunnel.example.com:443", "127.0.0.1:13306:dbhost:3306"}));
  EXPECT_TRUE(command->environment.empty());

  // With no tunnel switched on, the result is empty and no error is thrown, which tells "nothing
  // to start" apart from a refused profile.
  auto none = Server::create();
  EXPECT_FALSE(TunnelLauncher::build_command(*none, KNOWN_HOSTS));
}

TEST(TunnelLauncher, HostileProfileValuesNeverBecomeOptionsOrCommands) {
  // These values must be refused with an error. A tool would read a host, user or program name
  // that starts with a dash as an option. The last entry fails on arithmetic: 60000 + 10000 is
  // 70000, above the highest port, 65535.
  const std::vector<std::pair<const char*, std::function<void(Server&)>>> refused = {
      {"database host", [](Server& s) { s.set_host("-oProxyCommand=touch /tmp/x"); }},
      {"ssh host", [](Server& s) { s.set_ssh_host("-oProxyCommand=sh -c id"); }},
      {"ssh user", [](Server& s) { s.set_ssh_username("-oProxyCommand=id"); }},
      {"ssh tool", [](Server& s) { s.set_ssh_process("-F/tmp/config"); }},
      {"http host", [](Server& s) { s.set_http_using(true), s.set_http_host("-x"); }},
      {"http tool", [](Server& s) { s.set_http_using(true), s.set_http_process("--help"); }},
      {"http protocol", [](Server& s) { s.set_http_using(true), s.set_http_protocol("-L tcp://1:a:2 ws"); }},
      {"port without room for the forward", [](Server& s) { s.set_port(60000); }},
  };
  for (const auto& [name, change] : refused) {
    auto server = ssh_profile();
    // Filled in before the change, so that a case which switches HTTP on has a usable host and
    // protocol unless it replaces them itself.
    server->set_http_host("tunnel.example.com");
    server->set_http_protocol("ws");
    change(*server);
    try {
      TunnelLauncher::build_command(*server, KNOWN_HOSTS);
      // Reached only when nothing was thrown. ADD_FAILURE records this and lets the loop go on to
      // the remaining cases.
      ADD_FAILURE() << name << " was accepted";
    } catch (const Glib::Error& error) {
      EXPECT_EQ(error.domain(), g_quark_from_static_string("default")) << name;
    }
  }

  // Spaces, quotes and shell syntax stay inside their one argument; "%" is literal to ssh.
  auto server = ssh_profile();
  server->set_ssh_username("ann o'neil \"x\"");
  server->set_ssh_host("host; rm -rf ~");
  server->set_ssh_auth_type("key_file");
  server->set_ssh_key_private_file("/keys/my key's %d");
  server->set_ssh_password("$(reboot)");
  const auto command = TunnelLauncher::build_command(*server, "/tmp/cache with space/known_hosts");
  ASSERT_TRUE(command);
  const auto& argv = command->argv;
  auto after = [&](const std::string& option) {
    auto at = std::find(argv.begin(), argv.end(), option);
    return at == argv.end() || at + 1 == argv.end() ? std::string("<none>") : *(at + 1);
  };
  EXPECT_EQ(after("-l"), "ann o'neil \"x\"");
  EXPECT_EQ(after("--"), "host; rm -rf ~");
  EXPECT_EQ(argv.back(), "host; rm -rf ~");
  // ssh expands percent tokens in the key path, so "%d" has to be passed as "%%d" to reach the
  // file of that literal name.
  EXPECT_EQ(after("-i"), "/keys/my key's %%d");
  EXPECT_NE(std::find(argv.begin(), argv.end(), "UserKnownHostsFile=\"/tmp/cache with space/known_hosts\""),
            argv.end());
  // The profile has a password but uses a key file, so the password may appear neither in an
  // argument nor, as checked below, in the environment.
  for (const auto& argument : argv) EXPECT_EQ(argument.find("reboot"), std::string::npos) << argument;
  EXPECT_TRUE(command->environment.empty());
}

}  // namespace

namespace {

sockaddr_in loopback(unsigned port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address are stored in network byte order, hence htons and htonl.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Holds a port of 127.0.0.1 (listening) while it lives, bound as a tunnel tool binds its forward.
class HeldPort {
public:
  // Port 0 lets the kernel choose a free port, which getsockname then reads back into m_port.
  // SO_REUSEADDR has to be set before bind; on Linux it allows a port whose old connections are in
  // TIME_WAIT, but not one on which another socket listens.
  explicit HeldPort(unsigned port = 0) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address = loopback(port);
    m_held = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 1) == 0;
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~HeldPort() { close(m_fd); }
  bool held() const { return m_held; }
  // Takes one connection to the port and ends it from this side first, as a tunnel does when the
  // far end went away: the port then keeps the connection waiting out its close (TIME_WAIT).
  bool serve_and_close_first() const {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(m_port);
    bool ended = false;
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // One thread can play both sides, because the kernel completes the connect through the
      // listen backlog before accept is called.
      const int served = accept(m_fd, nullptr, nullptr);
      close(served);
      char byte = 0;
      // A read of 0 bytes is end of stream: it proves that the close of the served side has
      // arrived before the client closes its own, so TIME_WAIT falls to the listener's port.
      ended = served >= 0 && read(client, &byte, 1) == 0;
    }
    close(client);
    return ended;
  }
  unsigned port() const { return m_port; }

private:
  int m_fd = -1;
  bool m_held = false;
  unsigned m_port = 0;
};

TEST(TunnelLauncher, ATakenLocalPortGivesTheNextFreeOne) {
  HeldPort first;
  ASSERT_TRUE(first.held());
  const unsigned next = TunnelLauncher::free_local_port(first.port());
  EXPECT_GT(next, first.port());
  // Binding the returned port is the real proof that it was free. The first port stays held
  // meanwhile, so the search could not have returned to it.
  HeldPort second(next);
  EXPECT_TRUE(second.held()) << "the port given was not free";
  EXPECT_GT(TunnelLauncher::free_local_port(first.port()), first.port());

  // A command for a chosen port forwards from it.
  for (const auto& server : {ssh_profile(), http_profile()}) {
    // An explicit port must replace the default everywhere: 13399 appears in some argument, and
    // the 13306 derived from 3306 in none.
    auto command = TunnelLauncher::build_command(*server, KNOWN_HOSTS, 13399);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->local_port, 13399u);
    EXPECT_TRUE(std::any_of(command->argv.begin(), command->argv.end(),
                            [](const std::string& argument) { return argument.find("13399") != std::string::npos; }));
    EXPECT_FALSE(std::any_of(command->argv.begin(), command->argv.end(),
                             [](const std::string& argument) { return argument.find("13306") != std::string::npos; }));
  }
}

// A tunnel tool's listener takes a port again at once after its connections closed: such a port is
// free, not taken.
TEST(TunnelLauncher, APortLeftByClosedConnectionsIsFree) {
  // Declared outside the block because the listener must be closed before the port is asked for;
  // only its finished connection may be left on the port.
  unsigned port = 0;
  {
    HeldPort listener;
    ASSERT_TRUE(listener.held());
    port = listener.port();
    ASSERT_TRUE(listener.serve_and_close_first());
  }
  EXPECT_EQ(TunnelLauncher::free_local_port(port), port);
}

}  // namespace
}  // namespace tunnel_launcher_test
