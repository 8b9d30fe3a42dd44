#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvandel::tests {

// The account of the test server, from ORVANDEL_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD.
struct ServerAccount {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
};

std::optional<ServerAccount> test_server_account();

// Text to show when no test server is configured.
extern const char* const no_server_message;

// Runs SQL through the `mariadb` command-line client (independent of the code under test).
// Returns the tab-separated output; `ok` tells whether the client succeeded, `error` holds its stderr.
// `options` go to the client before the database (such as "--local-infile=1").
struct ClientResult {
  bool ok = false;
  std::string output;
  std::string error;
};
ClientResult run_client(const ServerAccount& account, const std::string& database, const std::string& sql,
                        const std::vector<std::string>& options = {});

// A test with a database of its own on the test server, created before and dropped after the test.
class ServerTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  const ServerAccount& account() const { return m_account; }
  const std::string& database() const { return m_database; }
  // `names` without the databases of other tests, which come and go while this one runs.
  std::vector<std::string> without_other_tests(std::vector<std::string> names) const {
    std::erase_if(names, [&](const std::string& name) { return name.rfind("ot_", 0) == 0 && name != m_database; });
    return names;
  }

  // Runs SQL in the test's database; a failure fails the test. Returns the output without column names.
  std::string sql(const std::string& statements);
  // Loads the shop sample database into the test's database.
  void load_shop();
  void load_sql_file(const std::string& path);

private:
  ServerAccount m_account;
  std::string m_database;
};

}  // namespace orvandel::tests
