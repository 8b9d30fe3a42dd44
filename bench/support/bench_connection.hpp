#pragma once

#include <memory>
#include <string>

#include "bench/support/bench_server.hpp"

namespace orvandel::vossa::supports::database::mysql {
class MySQLConnection;
}

namespace orvandel::bench {

// A connection opened on the account, in `database` when one is given, logging under `uuid`.
std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> open_connection(const BenchAccount& account,
                                                                                   const std::string& database,
                                                                                   const std::string& uuid);

}  // namespace orvandel::bench
