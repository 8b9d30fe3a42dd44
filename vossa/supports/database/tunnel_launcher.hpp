#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::vossa::supports::database {

// How to start a tunnel tool: the argument vector (the program first, looked up on the search path)
// and the variables added to the child's environment, which carry its passwords.
struct TunnelCommand {
  std::vector<std::string> argv;
  std::map<std::string, std::string> environment;
  // The forward's local end on 127.0.0.1.
  unsigned local_port = 0;
};

// Builds the command line of the tunnel a server profile asks for: OpenSSH ssh (through `sshpass -e`
// for a password), plink, wstunnel or another HTTP tunnel client with a "client" sub-command
// (credentials in AUTH). The local forward listens on 127.0.0.1 at the database port + 10000 and
// leads to the database host and port. HTTP tunnelling, when on, wins over SSH.
//
// Profile values never become options or commands: each is one argument, positional arguments stand
// after "--" where the tool knows it, and a host or user that begins with "-" is refused.
class TunnelLauncher {
public:
  TunnelLauncher() = delete;

  // The command, or nothing when neither tunnel is on. `known_hosts` is the host-key file ssh keeps
  // (an absolute path). Throws Glib::Error (domain "default", code -1) for a profile it refuses.
  // `local_port`, when not 0, is the forward's local end instead of the usual one.
  static std::optional<TunnelCommand> build_command(const model::setting::Server& server,
                                                    const std::string& known_hosts, unsigned local_port = 0);
  // The database port + 10000; throws Glib::Error when that is not a port.
  static unsigned local_port(const model::setting::Server& server);
  // The first port from `first` up that no socket on 127.0.0.1 holds (another profile's tunnel may
  // hold the usual one); throws Glib::Error when none is left.
  static unsigned free_local_port(unsigned first);
  // The file ssh keeps host keys in: "known_hosts" in the user's cache folder of the application.
  static std::string default_known_hosts();
};

}  // namespace orvandel::vossa::supports::database
