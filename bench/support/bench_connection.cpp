/*
 * Opens a MySQL connection for a benchmark: bench_profile() turns the account and database into a
 * server profile, and a new connection is opened on it.
 */
#include "bench/support/bench_connection.hpp"

#include "marnel/setting/server.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::bench {

std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> open_connection(const BenchAccount& account,
                                                                                   const std::string& database,
                                                                                   const std::string& uuid) {
  auto server = bench_profile(account, database);
  // Set before open(), so that the profile is complete when the connection receives it.
  server->set_uuid(uuid);
  auto connection = vossa::supports::database::mysql::MySQLConnection::create();
  connection->open(server, nullptr);
  return connection;
}

}  // namespace orvandel::bench
