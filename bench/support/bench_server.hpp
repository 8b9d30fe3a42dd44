#pragma once

// What every benchmark needs: the test server's account, our provider on it, the reference client
// run as a child process, and the memory figures of this process.

#include <memory>
#include <string>
#include <vector>

#include "qandro/supports/mysql_provider.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::bench {

struct BenchAccount {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
};

// From ORVANDEL_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD; fails the bench when they are missing.
BenchAccount bench_account();

// A server profile of the account, opening `database` (none when empty).
std::shared_ptr<model::setting::Server> bench_profile(const BenchAccount& account, const std::string& database = {});

// A provider opened on the account, in `database` when one is given.
std::shared_ptr<providers::supports::MySQLProvider> open_provider(const BenchAccount& account,
                                                                  const std::string& database = {});

// The command line of a client program of the server ("mariadb", "mariadb-dump") with the account's
// connection options; the password goes to it through MYSQL_PWD.
std::vector<std::string> reference_command(const BenchAccount& account, const std::string& program);

// Runs `command` (from reference_command) with the password in MYSQL_PWD, its standard output in
// the file `output` (/dev/null when empty) and its standard input from the file `input` (none when
// empty). Returns the seconds it took; fails the bench with the program's error when it fails.
double run_reference(const BenchAccount& account, const std::vector<std::string>& command,
                     const std::string& output = {}, const std::string& input = {});

// run_reference of the `mariadb` client with the account's connection options followed by `arguments`.
double run_reference_client(const BenchAccount& account, const std::vector<std::string>& arguments,
                            const std::string& output = {}, const std::string& input = {});

// mariadb-dump --quick --extended-insert of `database`.`table` piped into the `mariadb` client on
// `into`, both with an argument vector and the password in their environment. Returns the seconds it
// took; fails the bench when either program fails.
double dump_into(const BenchAccount& account, const std::string& database, const std::string& table,
                 const std::string& into);

// Drops and creates `name` (utf8mb4), empty.
void fresh_database(providers::contracts::IProvider& provider, const std::string& name);

// A figure of seconds as the benches print it: "12.345".
std::string seconds_figure(double value);

// Seconds since an arbitrary start, for timing.
double now_seconds();

// The median of a benchmark's runs (the upper one of an even count).
double median(std::vector<double> values);

// Memory of this process from /proc/self/status, in bytes: resident now, and the peak since the last
// reset_peak_resident().
long long resident_bytes();
long long peak_resident_bytes();
void reset_peak_resident();

// "12.3 MB"
std::string megabytes(long long bytes);

}  // namespace orvandel::bench
