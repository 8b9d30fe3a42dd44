// Runs 20,000 small statements ("DO 1") through execute_no_query on one connection, logging on at
// the default level (every statement's "SQL:" and "affected rows" lines go to the server's temporary
// file and the application slice), against the mariadb client running the same 20,000 lines from a
// file in one session.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/init.h>
#include <glibmm/miscutils.h>

#include "marnel/setting/server.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/my_sql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using orvandel::vossa::contracts::log::ILogManager;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::foundation::LoggingService;
using orvandel::vossa::foundation::Services;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using Clock = std::chrono::steady_clock;

constexpr int STATEMENTS = 20000;
constexpr int ROUNDS = 3;
constexpr const char* APP = "Orvandel MySQL AI";
constexpr const char* UUID = "3b7e51a2-9c04-4f6d-8e21-5d0a7c9b1e64";

struct Account {
  std::string host, port, user, password;
};

Account account_from_environment() {
  auto get = [](const char* name) {
    const char* value = std::getenv(name);
    if (!value) {
      std::fprintf(stderr, "%s is not set: run through scripts/bench\n", name);
      std::exit(1);
    }
    return std::string(value);
  };
  return {get("ORVANDEL_TEST_MYSQL_HOST"), get("ORVANDEL_TEST_MYSQL_PORT"), get("ORVANDEL_TEST_MYSQL_USER"),
          get("ORVANDEL_TEST_MYSQL_PASSWORD")};
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double run_ours(MySQLConnection& connection) {
  const auto start = Clock::now();
  for (int i = 0; i < STATEMENTS; ++i) connection.execute_no_query("DO 1");
  return seconds_since(start);
}

double run_reference(const Account& account, const std::string& script) {
  std::unique_ptr<GSubprocessLauncher, decltype(&g_object_unref)> launcher(
      g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE), g_object_unref);
  g_subprocess_launcher_setenv(launcher.get(), "MYSQL_PWD", account.password.c_str(), TRUE);
  g_subprocess_launcher_set_stdin_file_path(launcher.get(), script.c_str());
  const gchar* argv[] = {"mariadb", "--no-defaults",      "--batch", "--protocol=tcp",     "-h",   account.host.c_str(),
                         "-P",      account.port.c_str(), "-u",      account.user.c_str(), nullptr};
  const auto start = Clock::now();
  GError* error = nullptr;
  GSubprocess* client = g_subprocess_launcher_spawnv(launcher.get(), argv, &error);
  if (!client || !g_subprocess_wait_check(client, nullptr, &error)) {
    std::fprintf(stderr, "mariadb client: %s\n", error ? error->message : "failed");
    std::exit(1);
  }
  const double elapsed = seconds_since(start);
  g_object_unref(client);
  return elapsed;
}

void remove_folder(const std::string& folder) {
  std::vector<std::string> names;
  {
    Glib::Dir dir(folder);
    for (const std::string name : dir) names.push_back(name);
  }
  for (const auto& name : names) {
    const std::string path = Glib::build_filename(folder, name);
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
      remove_folder(path);
    else
      g_remove(path.c_str());
  }
  g_rmdir(folder.c_str());
}

std::int64_t file_bytes(const std::string& folder, const std::string& prefix) {
  std::int64_t total = 0;
  Glib::Dir dir(folder);
  for (const std::string name : dir) {
    GStatBuf info;
    if (name.rfind(prefix, 0) == 0 && g_stat(Glib::build_filename(folder, name).c_str(), &info) == 0)
      total += info.st_size;
  }
  return total;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  const Account account = account_from_environment();
  // Everything lands in one folder of ours, the server's temporary file included.
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/orvandel-bench-statements-XXXXXX";
  if (!g_mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_setenv("TMPDIR", folder.c_str(), TRUE);
  Glib::init();

  const std::string logs = Glib::build_filename(folder, "logs");
  Services::initialize();
  Services::register_type<ILogManager, orvandel::vossa::supports::log::LogManager>();
  LoggingService::initialize(APP, LogLevel::PLAIN, logs, 1048576);

  const std::string script = Glib::build_filename(folder, "statements.sql");
  {
    std::string text;
    for (int i = 0; i < STATEMENTS; ++i) text += "DO 1;\n";
    Glib::file_set_contents(script, text);
  }

  auto server = orvandel::model::setting::Server::create();
  server->set_uuid(UUID);
  server->set_provider("MySQL");
  server->set_title("bench");
  server->set_driver("mysql");
  server->set_host(account.host);
  server->set_port(static_cast<std::uint16_t>(std::stoul(account.port)));
  server->set_username(account.user);
  server->set_password(account.password);
  auto connection = MySQLConnection::create();
  connection->open(server, nullptr);

  double best_ours = 1e300, best_reference = 1e300;
  for (int round = 1; round <= ROUNDS; ++round) {
    const double ours = run_ours(*connection);
    const double reference = run_reference(account, script);
    std::printf("round %d: ours %.3f s, reference %.3f s (%d statements each)\n", round, ours, reference, STATEMENTS);
    best_ours = std::min(best_ours, ours);
    best_reference = std::min(best_reference, reference);
  }
  connection->close();
  connection.reset();
  LoggingService::shutdown();

  std::printf("ours logged %lld bytes to the application slices and %lld to the server's temporary file\n",
              static_cast<long long>(file_bytes(logs, APP)), static_cast<long long>(file_bytes(folder, "Orvandel-")));
  std::printf("best of %d rounds: ours %.1f us/statement, reference %.1f us/statement\n", ROUNDS,
              best_ours * 1e6 / STATEMENTS, best_reference * 1e6 / STATEMENTS);
  remove_folder(folder);
  std::printf("statements: ours %.3f, reference %.3f, ratio %.2f\n", best_ours, best_reference,
              best_ours / best_reference);
  return 0;
}
