// Runs a script file of 20,000 statements (a table made, then filled one INSERT at a time, with the
// comments and blank lines a dump or a hand-written script carries) through the script runner on one
// connection, logging on at the default level, against the mariadb client reading the same file from
// its standard input.
#include <clocale>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/file.h>
#include <giomm/init.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using namespace orvandel;

constexpr int STATEMENTS = 20000;
constexpr int ROUNDS = 3;
constexpr const char* DATABASE = "orvandel_bench_script";
constexpr const char* APP = "Orvandel MySQL AI";
constexpr const char* UUID = "7c1f93d4-2a6b-4e58-b0d7-61e9a4c82f35";

std::string script_text() {
  std::string text =
      "-- a script as people write them\nDROP TABLE IF EXISTS items;\n"
      "CREATE TABLE items (id INT PRIMARY KEY, label VARCHAR(40), price DECIMAL(10,2), note TEXT);\n";
  for (int i = 1; i <= STATEMENTS - 2; ++i) {
    if (i % 1000 == 1) text += "\n/* batch " + std::to_string(i / 1000 + 1) + " */\n";
    text += "INSERT INTO items (id, label, price, note) VALUES (" + std::to_string(i) + ", 'item; no. " +
            std::to_string(i) + "', " + std::to_string(i % 997) + ".25, 'it''s \"quoted\" -- not a comment');\n";
  }
  return text;
}

double run_ours(const std::shared_ptr<vossa::supports::database::mysql::MySQLConnection>& connection,
                const std::string& script) {
  auto progress = vossa::contracts::ThreadProgress::create();
  auto host = interface::executor::ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), connection,
                                                         Gio::File::create_for_path(script), "UTF-8", false);
  const double start = bench::now_seconds();
  host->thread_func();
  const double seconds = bench::now_seconds() - start;
  if (progress->error != 0 || progress->processed != static_cast<std::uint64_t>(STATEMENTS))
    bench::fail("the runner ran " + std::to_string(progress->processed) + " statements with " +
                std::to_string(progress->error) +
                " failures: " + (progress->messages.empty() ? std::string() : progress->messages.back()));
  return seconds;
}

std::string count_rows(const bench::BenchAccount& account, const std::string& folder) {
  const std::string out = Glib::build_filename(folder, "count.txt");
  bench::run_reference_client(account, {"-N", "-B", "-e", std::string("SELECT COUNT(*) FROM `") + DATABASE + "`.items"},
                              out);
  std::string text = Glib::file_get_contents(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

int main() {
  return bench::run_main([] {
    std::setlocale(LC_ALL, "C.UTF-8");
    const auto account = bench::bench_account();
    const std::string folder = bench::make_bench_folder("script");
    Gio::init();
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<vossa::contracts::log::ILogManager, vossa::supports::log::LogManager>();
    vossa::foundation::LoggingService::initialize(APP, vossa::contracts::log::LogLevel::PLAIN,
                                                  Glib::build_filename(folder, "logs"), 1048576);

    const std::string script = Glib::build_filename(folder, "script.sql");
    Glib::file_set_contents(script, script_text());
    bench::run_reference_client(account, {"-e", std::string("CREATE DATABASE IF NOT EXISTS `") + DATABASE + "`"});
    auto connection = bench::open_connection(account, DATABASE, UUID);

    const std::string expected = std::to_string(STATEMENTS - 2);
    std::vector<double> ours_rounds, reference_rounds;
    for (int round = 1; round <= ROUNDS; ++round) {
      const double ours = run_ours(connection, script);
      if (count_rows(account, folder) != expected) bench::fail("our run left a table of another size");
      const double reference = bench::run_reference_client(account, {DATABASE}, {}, script);
      if (count_rows(account, folder) != expected) bench::fail("the reference left a table of another size");
      std::printf("round %d: ours %.3f s, reference %.3f s (%d statements each)\n", round, ours, reference, STATEMENTS);
      ours_rounds.push_back(ours);
      reference_rounds.push_back(reference);
    }
    connection->close();
    connection.reset();
    bench::run_reference_client(account, {"-e", std::string("DROP DATABASE IF EXISTS `") + DATABASE + "`"});
    vossa::foundation::LoggingService::shutdown();
    bench::remove_folder(folder);

    const double ours_median = bench::median(ours_rounds);
    const double reference_median = bench::median(reference_rounds);
    std::printf("script: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
                ours_median / reference_median);
    return 0;
  });
}
