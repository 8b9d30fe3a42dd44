/*
 * Turns a server profile into the arguments and environment that start a tunnel tool, without
 * starting it. build_command() settles the local port and the "host:port" target, then hands them
 * to build_http() or build_ssh(), which add arguments in the form the chosen tool expects. Failed
 * checks end in refuse(), so a caller gets either a whole command or a Glib::Error.
 * free_local_port() stands apart: it probes the loopback address for a port that can be passed to
 * build_command() in place of the usual one.
 */
#include "vossa/supports/database/tunnel_launcher.hpp"

#include <cstdint>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/error.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>

#include "marnel/setting/server.hpp"

namespace orvandel::vossa::supports::database {

namespace {

// Being noreturn, it may stand at the end of a function that returns a value, as in
// free_local_port().
[[noreturn]] void refuse(const Glib::ustring& message) {
  throw Glib::Error(g_quark_from_static_string("default"), -1, message);
}

// Hosts, users and tools that begin with "-" could be read as options.
void refuse_option_like(const std::string& value, const char* what) {
  // An empty value passes, because some settings, such as the SSH user, are optional; require()
  // covers the others.
  if (!value.empty() && value[0] == '-')
    refuse(Glib::ustring::compose(_("The %1 \"%2\" begins with \"-\" and is refused."), what, value));
}

void require(const std::string& value, const char* what) {
  if (value.empty()) refuse(Glib::ustring::compose(_("The tunnel needs a %1."), what));
}

// An IPv6 address in a forward or a URL stands in brackets.
std::string host_part(const std::string& host) {
  // "fe80::1" becomes "[fe80::1]", since its colons would otherwise run into the one before the
  // port. Names, IPv4 addresses and hosts already in brackets stay as they are.
  if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
  return host;
}

// OpenSSH expands %-tokens in file options: a literal "%" is written "%%".
std::string ssh_path(const std::string& path) {
  std::string text;
  for (char c : path) {
    text += c;
    // "/keys/a%b" becomes "/keys/a%%b", which ssh reads back as the single "%".
    if (c == '%') text += '%';
  }
  return text;
}

// A URL scheme: a letter, then letters, digits, "+", "-" or ".".
bool valid_scheme(const std::string& scheme) {
  // The scheme opens the URL argument, so the leading letter also keeps that argument from
  // starting with "-".
  if (scheme.empty() || !g_ascii_isalpha(scheme[0])) return false;
  for (char c : scheme)
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

void build_http(const model::setting::Server& server, const std::string& target, TunnelCommand& command) {
  const std::string tool = server.get_http_process().empty() ? "wstunnel" : server.get_http_process();
  const std::string& protocol = server.get_http_protocol();
  refuse_option_like(tool, _("tunnel tool"));
  refuse_option_like(server.get_http_host(), _("tunnel host"));
  require(server.get_http_host(), _("tunnel host"));
  if (!valid_scheme(protocol))
    refuse(Glib::ustring::compose(_("The tunnel protocol \"%1\" is not a URL scheme."), protocol));
  const bool tls = protocol == "https" || protocol == "wss";
  const std::string url =
      protocol + "://" + host_part(server.get_http_host()) + ":" + std::to_string(server.get_http_port());

  command.argv = {tool, "client"};
  if (tool.find("wstunnel") != std::string::npos) {
    command.argv.insert(command.argv.end(), {"-L", "tcp://" + std::to_string(command.local_port) + ":" + target, url});
    return;
  }
  // The client reads its credentials from AUTH, so they never show on a command line.
  if (server.get_http_auth())
    command.environment["AUTH"] = server.get_http_username() + ":" + server.get_http_password();
  if (tls)
    command.argv.insert(command.argv.end(), {"--tls-ca", server.get_http_ca_file(), "--tls-cert",
                                             server.get_http_cert_file(), "--tls-key", server.get_http_key_file()});
  command.argv.insert(command.argv.end(), {url, "127.0.0.1:" + std::to_string(command.local_port) + ":" + target});
}

void build_ssh(const model::setting::Server& server, const std::string& target, const std::string& known_hosts,
               TunnelCommand& command) {
  const std::string tool = server.get_ssh_process().empty() ? "ssh" : server.get_ssh_process();
  // The profile's SSH host when it names one, else the database host itself.
  const std::string& host = server.get_ssh_host().empty() ? server.get_host() : server.get_ssh_host();
  const std::string& user = server.get_ssh_username();
  const std::string& key = server.get_ssh_key_private_file();
  const std::string& password = server.get_ssh_password();
  refuse_option_like(tool, _("SSH tool"));
  refuse_option_like(host, _("SSH host"));
  refuse_option_like(user, _("SSH user"));
  require(host, _("SSH host"));
  const std::string& auth = server.get_ssh_auth_type();
  // "key_file" forces the key, even when a password is stored. With a type that is neither
  // "key_file" nor "password", a stored password wins, and the key is used only without one.
  const bool use_key = auth == "key_file" || (auth != "password" && password.empty() && !key.empty());
  // Both flags can be false, for instance for type "password" with an empty password; the tool
  // then gets neither a key nor a password from here.
  const bool use_password = !use_key && !password.empty();
  const std::string forward = "127.0.0.1:" + std::to_string(command.local_port) + ":" + target;
  const std::string port = std::to_string(server.get_ssh_port());

  auto& argv = command.argv;
  // This assignment must come before the tool is appended: sshpass is the program to start, and
  // the tool with its options become its arguments.
  if (use_password) {
    // sshpass types the password from SSHPASS into the tool's prompt.
    argv = {"sshpass", "-e"};
    command.environment["SSHPASS"] = password;
  }
  argv.push_back(tool);
  if (tool.find("plink") != std::string::npos) {
    argv.insert(argv.end(), {"-ssh", "-N"});
    // "-batch" turns prompts off, so it is left out when sshpass has to answer one.
    if (!use_password) argv.push_back("-batch");
    argv.insert(argv.end(), {"-P", port});
    if (!user.empty()) argv.insert(argv.end(), {"-l", user});
    if (use_key) argv.insert(argv.end(), {"-i", key});
    // The host stands here without "--", so the check for a leading "-" above is what keeps it
    // from being read as an option.
    argv.insert(argv.end(), {"-L", forward, host});
    return;
  }
  // ExitOnForwardFailure makes ssh end when it cannot listen on the local port, instead of running
  // on without a forward. "accept-new" stores the key of an unknown host but refuses a changed
  // one. The quotes keep a known_hosts path with spaces together, as this option takes a list of
  // files.
  argv.insert(argv.end(), {"-N", "-o", "ExitOnForwardFailure=yes", "-o", "StrictHostKeyChecking=accept-new", "-o",
                           "UserKnownHostsFile=\"" + ssh_path(known_hosts) + "\"", "-o", "ConnectTimeout=10", "-o",
                           "ServerAliveInterval=30"});
  // With a password, one prompt is allowed, so a wrong one makes ssh end instead of asking again,
  // and keys are not tried first. Otherwise BatchMode makes ssh fail where it would have to ask.
  if (use_password) argv.insert(argv.end(), {"-o", "NumberOfPasswordPrompts=1", "-o", "PubkeyAuthentication=no"});
  else argv.insert(argv.end(), {"-o", "BatchMode=yes"});
  argv.insert(argv.end(), {"-p", port});
  if (!user.empty()) argv.insert(argv.end(), {"-l", user});
  // IdentitiesOnly keeps ssh from offering other keys held by an agent, which could use up the
  // server's allowed attempts.
  if (use_key) argv.insert(argv.end(), {"-i", ssh_path(key), "-o", "IdentitiesOnly=yes"});
  argv.insert(argv.end(), {"-L", forward, "--", host});
}

}  // namespace

unsigned TunnelLauncher::local_port(const model::setting::Server& server) {
  // 3306 gives 13306. The highest database port that works is 55535, which gives 65535.
  const unsigned port = static_cast<unsigned>(server.get_port()) + 10000u;
  if (port > 65535u)
    refuse(Glib::ustring::compose(_("The database port %1 leaves no local port for a tunnel (port + 10000)."),
                                  server.get_port()));
  return port;
}

std::string TunnelLauncher::default_known_hosts() {
  return Glib::build_filename(Glib::get_user_cache_dir(), "orvandel", "known_hosts");
}

unsigned TunnelLauncher::free_local_port(unsigned first) {
  for (unsigned port = first; port <= 65535u; ++port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket no further port can be tested, so the search ends in the refusal below.
    if (fd < 0) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // As the tunnel tool binds its listener: connections that closed there lately (TIME_WAIT) do not
    // keep it from the port.
    const int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // The bind is only a test: the socket is closed again at once, so the port is not reserved for
    // the caller.
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    close(fd);
    if (!taken) return port;
  }
  refuse(Glib::ustring::compose(_("No free local port for a tunnel from %1 up."), first));
}

std::optional<TunnelCommand> TunnelLauncher::build_command(const model::setting::Server& server,
                                                           const std::string& known_hosts, unsigned local_port) {
  if (!server.get_http_using() && !server.get_ssh_using()) return std::nullopt;
  refuse_option_like(server.get_host(), _("database host"));
  require(server.get_host(), _("database host"));
  TunnelCommand command;
  // A given port also bypasses the port + 10000 limit, so a database port above 55535 can still
  // have a tunnel. The parameter hides the method of the same name, hence the qualified call.
  command.local_port = local_port ? local_port : TunnelLauncher::local_port(server);
  const std::string target = host_part(server.get_host()) + ":" + std::to_string(server.get_port());
  if (server.get_http_using()) build_http(server, target, command);
  else build_ssh(server, target, known_hosts, command);
  return command;
}

}  // namespace orvandel::vossa::supports::database
