// Runs 20,000 small statements ("DO 1") through execute_no_query on one connection, logging on at
// the default level (every statement's "SQL:" and "affected rows" lines go to the server's temporary
// file and the application slice), against the mariadb client running the same 20,000 lines from a
// file in one session ("source").
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <glibmm/init.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using orvandel::bench::folder_bytes;
using orvandel::bench::remove_folder;
using orvandel::vossa::contracts::log::ILogManager;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::foundation::LoggingService;
using orvandel::vossa::foundation::Services;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

constexpr int STATEMENTS = 20000;
// An odd count makes the median the time of one real round, so a single slow round does not shift
// the result.
constexpr int ROUNDS = 3;
// Passed to LoggingService::initialize and again to folder_bytes, so the size reported at the end
// is looked up under the name the log was opened with.
constexpr const char* APP = "Orvandel MySQL AI";
constexpr const char* UUID = "3b7e51a2-9c04-4f6d-8e21-5d0a7c9b1e64";

// Returns the wall-clock seconds of the whole loop. The caller opens the connection once and keeps
// it for every round, so connecting is in none of these times.
double run_ours(MySQLConnection& connection) {
  const double start = orvandel::bench::now_seconds();
  for (int i = 0; i < STATEMENTS; ++i) connection.execute_no_query("DO 1");
  return orvandel::bench::now_seconds() - start;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  const auto account = orvandel::bench::bench_account();
  // Everything lands in one folder of ours, the server's temporary file included.
  const std::string folder = orvandel::bench::make_bench_folder("statements");
  Glib::init();

  const std::string logs = Glib::build_filename(folder, "logs");
  // Logging is set up before the connection opens, with the log manager type registered before
  // LoggingService starts.
  Services::initialize();
  Services::register_type<ILogManager, orvandel::vossa::supports::log::LogManager>();
  LoggingService::initialize(APP, LogLevel::PLAIN, logs, 1048576);

  const std::string script = Glib::build_filename(folder, "statements.sql");
  {
    // The client splits its input at semicolons, so each line carries one, unlike the text given
    // to execute_no_query. At 6 bytes a line the script is 120,000 bytes.
    std::string text;
    for (int i = 0; i < STATEMENTS; ++i) text += "DO 1;\n";
    Glib::file_set_contents(script, text);
  }

  // No database is named: DO 1 reads no table.
  auto connection = orvandel::bench::open_connection(account, {}, UUID);

  std::vector<double> ours_rounds, reference_rounds;
  // Ours and the reference alternate, so a slow spell of the machine tends to touch both sides.
  for (int round = 1; round <= ROUNDS; ++round) {
    const double ours = run_ours(*connection);
    // One session reads the whole file.
    const double reference = orvandel::bench::run_reference_client(account, {"--batch", "-e", "source " + script});
    std::printf("round %d: ours %.3f s, reference %.3f s (%d statements each)\n", round, ours, reference, STATEMENTS);
    ours_rounds.push_back(ours);
    reference_rounds.push_back(reference);
  }
  // The connection goes before logging does, and both before the sizes are read below.
  connection->close();
  connection.reset();
  LoggingService::shutdown();
  const double ours_median = orvandel::bench::median(ours_rounds);
  const double reference_median = orvandel::bench::median(reference_rounds);

  // These sizes cover all the rounds together, 60,000 statements, not one round.
  std::printf("ours logged %lld bytes to the application slices and %lld to the server's temporary file\n",
              static_cast<long long>(folder_bytes(logs, APP)),
              static_cast<long long>(folder_bytes(folder, "Orvandel-")));
  // A median round of 0.5 s gives 0.5 * 1e6 / 20000 = 25 us.
  std::printf("median of %d rounds: ours %.1f us/statement, reference %.1f us/statement\n", ROUNDS,
              ours_median * 1e6 / STATEMENTS, reference_median * 1e6 / STATEMENTS);
  // Deletes the logs too, so it has to follow the size report.
  remove_folder(folder);
  // Seconds for a whole round; 0.6 against 0.4 gives a ratio of 1.50, and below 1 ours is faster.
  std::printf("statements: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  return 0;
}
