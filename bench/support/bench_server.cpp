#include "bench/support/bench_server.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <glib.h>

#include "marnel/setting/server.hpp"
#include "vossa/supports/database/connection_string.hpp"

namespace orvandel::bench {

BenchAccount bench_account() {
  const char* host = std::getenv("ORVANDEL_TEST_MYSQL_HOST");
  const char* port = std::getenv("ORVANDEL_TEST_MYSQL_PORT");
  const char* user = std::getenv("ORVANDEL_TEST_MYSQL_USER");
  const char* password = std::getenv("ORVANDEL_TEST_MYSQL_PASSWORD");
  if (!host || !port || !user || !password) {
    std::cerr << "No test server: run through scripts/bench, or start one with\n"
                 "  scripts/test-server start && eval \"$(scripts/test-server env)\"\n";
    std::exit(2);
  }
  return {host, static_cast<unsigned>(std::strtoul(port, nullptr, 10)), user, password};
}

std::shared_ptr<model::setting::Server> bench_profile(const BenchAccount& account, const std::string& database) {
  auto server = model::setting::Server::create();
  server->set_driver("mysql");
  server->set_host(account.host);
  server->set_port(static_cast<std::uint16_t>(account.port));
  server->set_username(account.user);
  server->set_password(account.password);
  server->set_initial(database);
  return server;
}

std::shared_ptr<providers::supports::MySqlProvider> open_provider(const BenchAccount& account,
                                                                  const std::string& database) {
  auto server = bench_profile(account, database);
  auto provider = providers::supports::MySqlProvider::create();
  provider->open(*server, vossa::supports::database::ConnectionString::build_mysql(*server));
  return provider;
}

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double run_reference_client(const BenchAccount& account, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"mariadb", "--no-defaults", "--protocol=tcp", "--default-character-set=utf8mb4",
                                   "-h", account.host, "-P", std::to_string(account.port), "-u", account.user};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  gchar** envp = g_environ_setenv(g_get_environ(), "MYSQL_PWD", account.password.c_str(), TRUE);
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  double start = now_seconds();
  gboolean spawned = g_spawn_sync(nullptr, args.data(), envp,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                                  nullptr, nullptr, &errors, &status, &error);
  double seconds = now_seconds() - start;
  g_strfreev(envp);
  if (!spawned || !g_spawn_check_wait_status(status, nullptr)) {
    std::cerr << "the reference client failed: " << (error ? error->message : errors ? errors : "") << "\n";
    std::exit(1);
  }
  g_free(errors);
  return seconds;
}

namespace {
long long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
  return 0;
}
}  // namespace

long long resident_bytes() { return status_kib("VmRSS") * 1024; }
long long peak_resident_bytes() { return status_kib("VmHWM") * 1024; }

void reset_peak_resident() {
  // Writing 5 to clear_refs starts the peak (VmHWM) again from the present resident size.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

std::string megabytes(long long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

}  // namespace orvandel::bench
