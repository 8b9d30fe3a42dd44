/*
 * Gives each server test a database of its own and runs SQL in it through the command-line client.
 * The account comes from the environment; SetUp stores it and the database name in the fixture,
 * and the other methods pass both to run_client, which starts a new client process per call.
 * Session state such as variables or temporary tables therefore does not carry over from one call
 * to the next.
 */
#include "tests/support/server_fixture.hpp"

#include <cstdlib>

#include <glib.h>
#include <glibmm/miscutils.h>
#include <unistd.h>

namespace orvandel::tests {

const char* const no_server_message =
    "No test server. Start one and export its details:\n"
    "  scripts/test-server start && eval \"$(scripts/test-server env)\"\n"
    "(scripts/test does both.)";

std::optional<ServerAccount> test_server_account() {
  const char* host = std::getenv("ORVANDEL_TEST_MYSQL_HOST");
  const char* port = std::getenv("ORVANDEL_TEST_MYSQL_PORT");
  const char* user = std::getenv("ORVANDEL_TEST_MYSQL_USER");
  const char* password = std::getenv("ORVANDEL_TEST_MYSQL_PASSWORD");
  if (!host || !port || !user || !password) return std::nullopt;
  return ServerAccount{host, static_cast<unsigned>(std::strtoul(port, nullptr, 10)), user, password};
}

ClientResult run_client(const ServerAccount& account, const std::string& database, const std::string& sql,
                        const std::vector<std::string>& options) {
  std::string port = std::to_string(account.port);
  // The array borrows its strings, so `port`, the account, the options and the SQL must outlive
  // the spawn.
  std::vector<const char*> argv = {"mariadb",
                                   "--no-defaults",
                                   "--batch",
                                   "--skip-column-names",
                                   "--default-character-set=utf8mb4",
                                   "--protocol=tcp",
                                   "-h",
                                   account.host.c_str(),
                                   "-P",
                                   port.c_str(),
                                   "-u",
                                   account.user.c_str()};
  for (const auto& option : options) argv.push_back(option.c_str());
  if (!database.empty()) argv.push_back(database.c_str());
  argv.push_back("-e");
  argv.push_back(sql.c_str());
  argv.push_back(nullptr);

  gchar** envp = g_get_environ();
  // The password travels in the child's environment, which keeps it off the command line; this
  // process's own environment is unchanged.
  envp = g_environ_setenv(envp, "MYSQL_PWD", account.password.c_str(), TRUE);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  ClientResult result;
  gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), envp, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, &out, &err, &status, &error);
  g_strfreev(envp);
  // The client did not start at all, so there is no output or exit status to read and `ok` stays
  // false.
  if (!spawned) {
    result.error = error->message;
    g_error_free(error);
    return result;
  }
  result.output = out ? out : "";
  result.error = err ? err : "";
  g_free(out);
  g_free(err);
  // False for a nonzero exit and also when a signal ended the client.
  result.ok = g_spawn_check_wait_status(status, nullptr);
  return result;
}

void ServerTest::SetUp() {
  auto account = test_server_account();
  if (!account) {
    // Returns before a name is set, which TearDown takes as having nothing to drop.
    FAIL() << no_server_message;
  }
  m_account = *account;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("ot_") + info->test_suite_name() + "_" + info->name();
  // Leaves letters, digits and underscores, so the name cannot end the backtick quoting in the
  // statements below.
  for (char& c : name)
    if (!g_ascii_isalnum(c)) c = '_';
  // Cutting at 50 leaves room for the process id within the server's limit of 64 characters, and
  // the id keeps test processes running side by side apart.
  name = name.substr(0, 50) + "_" + std::to_string(getpid());
  m_database = name;
  // A killed run with the same process id may have left a database of this name, hence the drop
  // first.
  auto created = run_client(
      m_account, "",
      "DROP DATABASE IF EXISTS `" + m_database + "`; CREATE DATABASE `" + m_database + "` CHARACTER SET utf8mb4");
  ASSERT_TRUE(created.ok) << "cannot create the test database: " << created.error;
}

void ServerTest::TearDown() {
  if (m_database.empty()) return;
  auto dropped = run_client(m_account, "", "DROP DATABASE IF EXISTS `" + m_database + "`");
  EXPECT_TRUE(dropped.ok) << dropped.error;
}

std::string ServerTest::sql(const std::string& statements) {
  auto result = run_client(m_account, m_database, statements);
  // A failure is recorded without leaving the function, so the caller still gets whatever output
  // there was.
  EXPECT_TRUE(result.ok) << statements << "\n" << result.error;
  return result.output;
}

// `source` is a command of the client, which reads the file itself, so the path is one on this
// machine. A failure ends this method but not the test body that called it.
void ServerTest::load_sql_file(const std::string& path) {
  auto result = run_client(m_account, m_database, "source " + path);
  ASSERT_TRUE(result.ok) << path << ": " << result.error;
}

void ServerTest::load_shop() { load_sql_file(Glib::build_filename(ORVANDEL_SOURCE_DIR, "scripts", "sql", "shop.sql")); }

}  // namespace orvandel::tests
