/*
 * Builds one server profile from four environment variables and puts it into the shared server
 * settings, as long as these hold no profile yet. The one method checks its conditions, reads the
 * password from a file, fills and encrypts a new server object, appends and saves it, then emits
 * the settings' changed signal.
 */
#include "interface/app/sandbox_profile.hpp"

#include <glibmm/fileutils.h>

#include "interface/helpers/service_helper.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/core/regular_file.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/password_helper.hpp"

namespace orvandel::interface::app {

using vossa::foundation::LoggingService;

bool SandboxProfile::ensure() {
  const char* host = g_getenv("ORVANDEL_SANDBOX_HOST");
  const char* port = g_getenv("ORVANDEL_SANDBOX_PORT");
  const char* user = g_getenv("ORVANDEL_SANDBOX_USER");
  const char* password_file = g_getenv("ORVANDEL_SANDBOX_PASSWORD_FILE");
  auto servers = helpers::ServiceHelper::servers();
  if (!host || !port || !user || !password_file || !servers || !servers->unite_servers().empty()) return false;
  // Trailing line ends are cut below, so a file holding "pw\r\n" gives "pw"; spaces stay part of
  // the password.
  std::string password;
  try {
    password = model::core::RegularFile::read(password_file);
  } catch (const Glib::Error& error) {
    LoggingService::warning(nullptr, "Failed to read the sandbox password: %s", error.what());
    return false;
  }
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  auto server = model::setting::Server::create_with_provider("MySQL");
  server->set_title(title);
  server->set_host(host);
  server->set_port(static_cast<std::uint16_t>(g_ascii_strtoull(port, nullptr, 10)));
  server->set_username(user);
  server->set_initial("shop");
  server->set_password(password);
  vossa::helpers::PasswordHelper::encrypt_password(*server);
  servers->append(server, "", "");
  try {
    servers->save();
  } catch (const Glib::Error& error) {
    // The profile is already appended at this point, so a failed save is logged and the signal and
    // the true result still follow.
    LoggingService::warning(nullptr, "Failed to save the sandbox profile: %s", error.what());
  }
  servers->signal_changed().emit();
  return true;
}

}  // namespace orvandel::interface::app
