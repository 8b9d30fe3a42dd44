// Logs server lines through the logging service (application slice + the server's temporary file)
// against formatting and writing the same lines straight to two files with C stdio, each line
// flushed as it is written.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/init.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using orvandel::bench::folder_bytes;
using orvandel::bench::remove_folder;
using orvandel::vossa::contracts::log::ILogManager;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::foundation::LoggingService;
using orvandel::vossa::foundation::Services;
using Clock = std::chrono::steady_clock;

// The program times two ways of logging the same generated lines and compares them by the median
// of their rounds. Both sides run in one process and write below one folder, which is deleted once
// the file sizes have been read. The service has to be set up and the server's log opened before
// the first round, and it is shut down before the sizes are taken.
constexpr int LINES = 200000;
constexpr int ROUNDS = 3;
constexpr const char* APP = "Orvandel MySQL AI";
constexpr const char* UUID = "6f1c2b9e-4d7a-4c3e-9a51-0b8d2e7f4a10";
constexpr const char* SERVER = "MySQL";
constexpr const char* NAME = "Production replica";
// A macro rather than a constant, so both sides get the same literal as their format. It takes
// four ints: i = 1234 gives id 1234, customer 257 (1234 % 977) and total 234.34.
#define SQL_FORMAT "SQL: INSERT INTO `orders` (`id`, `customer`, `total`) VALUES (%d, 'customer %d', %d.%02d)"

// The clock is steady, so a change of the system time during a round does not distort the result.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Needs the log of UUID opened beforehand, as main does. Only the time spent in the calls is
// counted.
double run_ours() {
  const auto start = Clock::now();
  for (int i = 0; i < LINES; ++i) LoggingService::info(UUID, SQL_FORMAT, i, i % 977, i % 1000, i % 100);
  return ms_since(start);
}

double run_reference(const std::string& folder) {
  // Append mode lets the rounds add to the same two files, so the byte count printed at the end
  // covers them all. Opening and closing stay outside the timed stretch.
  FILE* app = std::fopen(Glib::build_filename(folder, "reference-app.log").c_str(), "a");
  FILE* server = std::fopen(Glib::build_filename(folder, "reference-server.log").c_str(), "a");
  if (!app || !server) {
    std::perror("reference files");
    std::exit(1);
  }
  const auto start = Clock::now();
  for (int i = 0; i < LINES; ++i) {
    const gint64 now = g_get_real_time();
    const time_t seconds = static_cast<time_t>(now / 1000000);
    // Microseconds to the millisecond part of the second: 5123456 / 1000 = 5123, and % 1000 leaves
    // 123.
    const long long ms = now / 1000 % 1000;
    struct tm local;
    localtime_r(&seconds, &local);
    char date[32], clock[16], message[512];
    std::strftime(date, sizeof date, "%Y%m%d %H:%M:%S", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    std::snprintf(message, sizeof message, SQL_FORMAT, i, i % 977, i % 1000, i % 100);
    std::fprintf(server, "%s.%03lli %s\n", clock, ms, message);
    // Hands the line to the system at once instead of leaving it in the stdio buffer; it does not
    // wait for the disk.
    std::fflush(server);
    std::fprintf(app, "%s.%03lli [%s][%s][%s] %s\n", date, ms, SERVER, NAME, "PLAIN", message);
    std::fflush(app);
  }
  const double elapsed = ms_since(start);
  std::fclose(app);
  std::fclose(server);
  return elapsed;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  // Everything lands in one folder of ours, the server's temporary file included: set the temporary
  // folder before anything asks for it.
  const std::string folder = orvandel::bench::make_bench_folder("logging");
  Glib::init();

  const std::string logs = Glib::build_filename(folder, "logs");
  Services::initialize();
  Services::register_type<ILogManager, orvandel::vossa::supports::log::LogManager>();
  LoggingService::initialize(APP, LogLevel::PLAIN, logs, 1048576);
  LoggingService::get_manager()->open(UUID)->initialize(SERVER, NAME);

  std::vector<double> ours_rounds, reference_rounds;
  for (int round = 1; round <= ROUNDS; ++round) {
    // The sides alternate within a round, so a slow change in the machine's load touches both.
    const double ours = run_ours();
    const double reference = run_reference(folder);
    std::printf("round %d: ours %.1f ms, reference %.1f ms (%d lines to two files each)\n", round, ours, reference,
                LINES);
    ours_rounds.push_back(ours);
    reference_rounds.push_back(reference);
  }
  LoggingService::shutdown();
  const double ours_median = orvandel::bench::median(ours_rounds);
  const double reference_median = orvandel::bench::median(reference_rounds);

  std::printf("ours: %lld bytes in application slices, %lld in the server's temporary file\n",
              static_cast<long long>(folder_bytes(logs, APP)),
              static_cast<long long>(folder_bytes(folder, "Orvandel-")));
  std::printf("reference: %lld bytes\n", static_cast<long long>(folder_bytes(folder, "reference-")));
  // Milliseconds times 1e6 are nanoseconds: a median of 400 ms over 200000 lines is 2000 ns a
  // line.
  std::printf("median of %d rounds: ours %.0f ns/line, reference %.0f ns/line\n", ROUNDS, ours_median * 1e6 / LINES,
              reference_median * 1e6 / LINES);
  remove_folder(folder);
  // A ratio below 1 means the service was faster than plain stdio.
  std::printf("logging: ours %.1f, reference %.1f, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  return 0;
}
