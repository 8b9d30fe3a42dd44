#include "bench/support/bench_connection.hpp"

#include "marnel/setting/server.hpp"
#include "vossa/supports/database/mysql/my_sql_connection.hpp"

namespace orvandel::bench {

std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> open_connection(const BenchAccount& account,
                                                                                   const std::string& database,
                                                                                   const std::string& uuid) {
  auto server = model::setting::Server::create();
  server->set_uuid(uuid);
  server->set_title("bench");
  server->set_driver("mysql");
  server->set_host(account.host);
  server->set_port(static_cast<std::uint16_t>(account.port));
  server->set_username(account.user);
  server->set_password(account.password);
  server->set_initial(database);
  auto connection = vossa::supports::database::mysql::MySQLConnection::create();
  connection->open(server, nullptr);
  return connection;
}

}  // namespace orvandel::bench
