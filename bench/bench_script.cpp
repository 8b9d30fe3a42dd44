// Runs a script file of 20,000 statements (a table made, then filled one INSERT at a time, with the
// comments and blank lines a dump or a hand-written script carries) through the script runner on one
// connection, logging on at the default level, against the mariadb client reading the same file from
// its standard input.
//
// With the argument "large" it restores database dumps of 10 MB, 100 MB and 1 GB (a largest size in
// MB may follow) the way the dialog runs them: the runner on its worker thread, its progress record
// polled every 100 ms, into one fresh database, and the mariadb client into another. Both databases
// must end with the same rows (counts and table checksums), routines, trigger and view. It prints
// the resident memory the run adds to the idle process at its peak, and how long a stop takes
// halfway through the largest dump.
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/file.h>
#include <giomm/init.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/dump_script.hpp"
#include "interface/executor/thread_run_host.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using namespace orvandel;

// Counts every statement of the small script, DROP and CREATE included, so 20,000 statements mean
// 19,998 rows. script_text, run_ours and the row check in main all derive from this one number.
constexpr int STATEMENTS = 20000;
constexpr int ROUNDS = 3;
constexpr const char* DATABASE = "orvandel_bench_script";
constexpr const char* APP = "Orvandel MySQL AI";
constexpr const char* UUID = "7c1f93d4-2a6b-4e58-b0d7-61e9a4c82f35";

// The bench's scratch folder, with the application's logging on at the default level in it.
std::string start_logging() {
  const std::string folder = bench::make_bench_folder("script");
  Gio::init();
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<vossa::contracts::log::ILogManager, vossa::supports::log::LogManager>();
  // The logs lie inside the scratch folder, so a caller must shut LoggingService down before it
  // removes the folder this returns.
  vossa::foundation::LoggingService::initialize(APP, vossa::contracts::log::LogLevel::PLAIN,
                                                Glib::build_filename(folder, "logs"), 1048576);
  return folder;
}

// Builds the small script in memory: DROP, CREATE, then STATEMENTS - 2 INSERTs. Because it drops
// its own table first, the same file can be run again and again on one database, and the row count
// afterwards is that of the latest run alone.
std::string script_text() {
  std::string text =
      "-- a script as people write them\nDROP TABLE IF EXISTS items;\n"
      "CREATE TABLE items (id INT PRIMARY KEY, label VARCHAR(40), price DECIMAL(10,2), note TEXT);\n";
  for (int i = 1; i <= STATEMENTS - 2; ++i) {
    // A blank line and a block comment come before ids 1, 1001, 2001 and so on; for id 1001 the
    // division gives 1, so it reads batch 2. They must not be counted as statements.
    if (i % 1000 == 1) text += "\n/* batch " + std::to_string(i / 1000 + 1) + " */\n";
    // Each row hides a semicolon, a doubled single quote, double quotes and a comment mark inside
    // string literals, so a runner that splits on bare characters ends with a wrong count or an
    // error. Id 1000 gets the price 3.25, as 1000 % 997 is 3; the largest price, 996.25, fits the
    // column.
    text += "INSERT INTO items (id, label, price, note) VALUES (" + std::to_string(i) + ", 'item; no. " +
            std::to_string(i) + "', " + std::to_string(i % 997) + ".25, 'it''s \"quoted\" -- not a comment');\n";
  }
  return text;
}

// Times one pass of the script on a connection that is already open, so logging on is not part of
// the figure. The progress record and host are new for each call, which keeps the counters of one
// round out of the next.
double run_ours(const std::shared_ptr<vossa::supports::database::mysql::MySQLConnection>& connection,
                const std::string& script) {
  auto progress = vossa::contracts::ThreadProgress::create();
  auto host = interface::executor::ThreadRunHost::create(progress, std::make_shared<std::recursive_mutex>(), connection,
                                                         Gio::File::create_for_path(script), "UTF-8", false);
  const double start = bench::now_seconds();
  // Called directly, the work happens on this thread and is over when the call returns. That is
  // why the progress can be read below without taking the lock, unlike in run_dump.
  host->thread_func();
  const double seconds = bench::now_seconds() - start;
  // A fast run counts only if it was complete: a statement split in two, merged with its neighbour
  // or failed makes the time worthless and ends the bench.
  if (progress->error != 0 || progress->processed != static_cast<std::uint64_t>(STATEMENTS))
    bench::fail("the runner ran " + std::to_string(progress->processed) + " statements with " +
                std::to_string(progress->error) +
                " failures: " + (progress->messages.empty() ? std::string() : progress->messages.back()));
  return seconds;
}

std::string count_rows(const bench::BenchAccount& account, const std::string& folder) {
  const std::string out = Glib::build_filename(folder, "count.txt");
  // With -N and -B the client writes neither column names nor a table frame, so the file holds
  // just the number and a newline.
  bench::run_reference_client(account, {"-N", "-B", "-e", std::string("SELECT COUNT(*) FROM `") + DATABASE + "`.items"},
                              out);
  std::string text = Glib::file_get_contents(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// ---- large dumps ---------------------------------------------------------------------------------

constexpr const char* OURS_DATABASE = "orvandel_bench_script_ours";
constexpr const char* REFERENCE_DATABASE = "orvandel_bench_script_reference";
constexpr const char* STOP_DATABASE = "orvandel_bench_script_stop";
constexpr std::uint64_t SEED = 20261215;

// Runs one query through the mariadb client and returns its output as text. Only newlines at the
// end are trimmed: columns stay separated by tabs, which restored relies on when it cuts out a
// checksum and compares the list of stored objects.
std::string client_text(const bench::BenchAccount& account, const std::string& folder, const std::string& sql) {
  const std::string out = Glib::build_filename(folder, "answer.txt");
  // The client's output file is written over, not cut: a shorter answer would keep a tail.
  g_remove(out.c_str());
  bench::run_reference_client(account, {"-N", "-B", "-e", sql}, out);
  std::string text = Glib::file_get_contents(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Dropping first clears whatever an interrupted earlier run left under the same name, so a restore
// never starts on old tables.
void fresh_database(const bench::BenchAccount& account, const char* name) {
  bench::run_reference_client(
      account, {"-e", std::string("DROP DATABASE IF EXISTS `") + name + "`; CREATE DATABASE `" + name + "`"});
}

void drop_database(const bench::BenchAccount& account, const char* name) {
  bench::run_reference_client(account, {"-e", std::string("DROP DATABASE IF EXISTS `") + name + "`"});
}

// Waits until the server has written out what earlier restores left in its buffer pool, so that
// neither side pays for the other's pages.
void settle(const bench::BenchAccount& account, const std::string& folder) {
  // The server's own setting is kept as text and put back at the end, since it is global and
  // outlives this client's session.
  const std::string limit = client_text(account, folder, "SELECT @@GLOBAL.innodb_max_dirty_pages_pct");
  // A limit of zero makes InnoDB write dirty pages out eagerly instead of letting them gather. The
  // account needs the right to set global variables.
  bench::run_reference_client(account, {"-e", "SET GLOBAL innodb_max_dirty_pages_pct = 0"});
  // The wait ends at 100 dirty pages or fewer, or after about 120 seconds. Running out of time is
  // not an error, so a restore can then start with pages still unwritten.
  const double start = bench::now_seconds();
  while (std::stoll(client_text(account, folder,
                                "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = "
                                "'INNODB_BUFFER_POOL_PAGES_DIRTY'")) > 100 &&
         bench::now_seconds() - start < 120)
    g_usleep(200000);
  bench::run_reference_client(account, {"-e", "SET GLOBAL innodb_max_dirty_pages_pct = " + limit});
}

// The rows, table checksums and stored objects of `database`, in one comparable text.
std::string restored(const bench::BenchAccount& account, const std::string& folder, const std::string& database,
                     const bench::DumpScript& dump) {
  // The text must come out the same for both restores, so no database name may enter it; only
  // table names, counts, checksums and object names do.
  std::string text;
  for (const auto& [table, rows] : dump.rows) {
    const std::string count = client_text(account, folder, "SELECT COUNT(*) FROM `" + database + "`.`" + table + "`");
    // The count is checked against the dump itself, not only against the other restore, so two
    // restores that lost the same rows do not pass as equal.
    if (count != std::to_string(rows))
      bench::fail(database + "." + table + " holds " + count + " rows, the dump " + std::to_string(rows));
    std::string checksum = client_text(account, folder, "CHECKSUM TABLE `" + database + "`.`" + table + "`");
    // CHECKSUM TABLE answers with the qualified table name, a tab and the number. The name carries
    // the database, which differs between the two sides, so "db.t<tab>123" is cut to "123".
    checksum = checksum.substr(checksum.find('\t') + 1);
    // The server reports NULL for a table it cannot find; two such answers would otherwise compare
    // as equal.
    if (checksum.empty() || checksum == "NULL") bench::fail(database + "." + table + " has no checksum");
    text += table + " " + count + " " + checksum + "\n";
  }
  text +=
      client_text(account, folder,
                  "SELECT (SELECT GROUP_CONCAT(ROUTINE_NAME ORDER BY ROUTINE_NAME) FROM information_schema.ROUTINES "
                  "WHERE ROUTINE_SCHEMA = '" +
                      database +
                      "'), (SELECT GROUP_CONCAT(TRIGGER_NAME) FROM information_schema.TRIGGERS WHERE "
                      "TRIGGER_SCHEMA = '" +
                      database +
                      "'), (SELECT GROUP_CONCAT(TABLE_NAME) FROM information_schema.VIEWS WHERE "
                      "TABLE_SCHEMA = '" +
                      database + "')");
  // The query returns one row of three columns, so the expected text has tabs between routines,
  // trigger and view. The routines are sorted by name in the query to give the list a fixed order.
  if (text.find("customer_total,mark_inactive\torders_before_insert\tcustomer_totals") == std::string::npos)
    bench::fail(database + " lacks routines, trigger or view: " + text);
  return text;
}

// Adds user and system time over all threads of this process, the runner's worker included; child
// processes are not in RUSAGE_SELF. Seconds and microseconds are summed apart: 1 s + 900,000 µs
// user and 0 s + 300,000 µs system give 1 + 1.2 = 2.2.
double cpu_seconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct OurRun {
  double seconds = 0;
  // Processor time of this process over the run: the client's own share of the work.
  double cpu = 0;
  // Bytes of resident memory at the highest point of the run, less what the process held just
  // before it started.
  long long peak_over_idle = 0;
  // Shared with the host, so the final counters can still be read after run_dump has let the host
  // go.
  std::shared_ptr<vossa::contracts::ThreadProgress> progress;
};

// The runner as the dialog starts it; `stop_after` > 0 stops it once that many seconds have passed.
OurRun run_dump(const bench::BenchAccount& account, const char* database, const bench::DumpScript& dump,
                double stop_after = 0, double* stop_seconds = nullptr) {
  auto connection = bench::open_connection(account, database, UUID);
  // The host's worker and the polling loop below share this mutex; the loop reads the progress
  // only while holding it.
  auto lock = std::make_shared<std::recursive_mutex>();
  OurRun run;
  run.progress = vossa::contracts::ThreadProgress::create();
  auto host = interface::executor::ThreadRunHost::create(run.progress, lock, connection,
                                                         Gio::File::create_for_path(dump.path), "UTF-8", true);
  // Measured once the connection and the host exist, so that their memory counts as idle and only
  // what the run itself needs shows as growth.
  const long long idle = bench::resident_bytes();
  bench::reset_peak_resident();
  long long peak = idle;
  std::uint64_t last_done = 0;
  const double cpu_start = cpu_seconds();
  const double start = bench::now_seconds();
  host->run();
  // Zero means that no stop has been asked for yet.
  double stopped_at = 0;
  // The loop turns about every 10 ms to see the end promptly, but checks the byte counts only on
  // every tenth turn, which gives the dialog's 100 ms.
  for (int tick = 0;; ++tick) {
    bool finished = false;
    {
      std::lock_guard guard(*lock);
      finished = run.progress->finished;
      // What the dialog's poll shows: bytes done of the file's size, never going back.
      if (tick % 10 == 0) {
        if (run.progress->bytes_done < last_done || run.progress->bytes_done > run.progress->bytes_total)
          bench::fail("the progress went from " + std::to_string(last_done) + " to " +
                      std::to_string(run.progress->bytes_done) + " of " + std::to_string(run.progress->bytes_total));
        last_done = run.progress->bytes_done;
      }
    }
    peak = std::max(peak, bench::resident_bytes());
    // Tested before the stop, so a run that has already ended is not asked to stop.
    if (finished) break;
    // The test for zero lets the stop be sent only once, and it is sent with the lock released.
    if (stop_after > 0 && stopped_at == 0 && bench::now_seconds() - start >= stop_after) {
      stopped_at = bench::now_seconds();
      host->stop();
    }
    // Without this limit a worker that ignores the stop would keep the bench polling for ever.
    if (stopped_at > 0 && bench::now_seconds() - stopped_at > 10) bench::fail("the run did not end after a stop");
    g_usleep(10000);
  }
  const double end = bench::now_seconds();
  run.seconds = end - start;
  run.cpu = cpu_seconds() - cpu_start;
  // Means something only if a stop was sent. Should the run reach the end of the dump first,
  // stopped_at is still zero, and run_large rejects the run by its byte count before printing the
  // figure.
  if (stop_seconds) *stop_seconds = end - stopped_at;
  // The samples can miss a short spike between two turns, so the larger of the sampled peak and
  // the recorded peak is taken.
  run.peak_over_idle = std::max(peak, bench::peak_resident_bytes()) - idle;
  host.reset();
  connection->close();
  return run;
}

// For runs meant to reach the end: no failures, exactly the dump's statements, and a progress that
// stops at the file's size. A stopped run would fail here by design.
void check_complete(const OurRun& run, const bench::DumpScript& dump) {
  const auto& progress = *run.progress;
  if (progress.error != 0 || progress.processed != dump.statements)
    bench::fail("the runner ran " + std::to_string(progress.processed) + " of " + std::to_string(dump.statements) +
                " statements with " + std::to_string(progress.error) +
                " failures: " + (progress.messages.empty() ? std::string() : progress.messages.front()));
  if (progress.bytes_total != dump.bytes || progress.bytes_done != dump.bytes)
    bench::fail("the progress ended at " + std::to_string(progress.bytes_done) + " of " +
                std::to_string(progress.bytes_total) + " bytes, the file has " + std::to_string(dump.bytes));
}

int run_large(std::uint64_t largest_mb) {
  const char* build = std::getenv("ORVANDEL_BUILD_DIR");
  std::setlocale(LC_ALL, "C.UTF-8");
  // The path is used right below, so this relies on bench::fail not returning, as do the other
  // checks in this code.
  if (!build || !*build) bench::fail("ORVANDEL_BUILD_DIR is not set (run it through scripts/bench)");
  // The dumps are kept between runs beside the build, never in the sources.
  const std::string cache = Glib::build_filename(build, "bench-cache", "script");
  if (g_mkdir_with_parents(cache.c_str(), 0755) != 0) bench::fail("cannot make " + cache);
  const auto account = bench::bench_account();
  const std::string folder = start_logging();

  std::vector<bench::DumpScript> dumps;
  // Sizes are in ascending order, so the first one above the limit ends the loop: a limit of 500
  // gives 10 and 100 MB, a limit of 5 gives none and fails below. A megabyte is 1,000,000 bytes
  // here.
  for (std::uint64_t mb : {10, 100, 1000}) {
    if (mb > largest_mb) break;
    const double start = bench::now_seconds();
    dumps.push_back(bench::dump_script(cache, mb * 1000 * 1000, SEED));
    std::fprintf(stderr, "dump of %s ready in %.1f s: %s\n", bench::megabytes(dumps.back().bytes).c_str(),
                 bench::now_seconds() - start, dumps.back().path.c_str());
  }
  if (dumps.empty()) bench::fail("no dump size up to " + std::to_string(largest_mb) + " MB");

  // Declared outside the loop because the last, largest dump's times are needed afterwards, to
  // choose when to stop and for the closing summary.
  double ours = 0, reference = 0;
  for (const auto& dump : dumps) {
    // Each restore starts from the same server: no other copy of the data, nothing left to flush.
    fresh_database(account, OURS_DATABASE);
    settle(account, folder);
    const OurRun run = run_dump(account, OURS_DATABASE, dump);
    // Checked before the tables are compared, so a runner failure is reported with its own message
    // rather than as missing rows.
    check_complete(run, dump);
    ours = run.seconds;
    // Our result is kept as text, so the database can be dropped before the client's restore
    // begins.
    const std::string ours_restored = restored(account, folder, OURS_DATABASE, dump);
    drop_database(account, OURS_DATABASE);
    fresh_database(account, REFERENCE_DATABASE);
    settle(account, folder);
    reference = bench::run_reference_client(account, {REFERENCE_DATABASE}, {}, dump.path);
    if (restored(account, folder, REFERENCE_DATABASE, dump) != ours_restored)
      bench::fail("the two restores of " + bench::megabytes(dump.bytes) + " differ");
    std::printf(
        "%s: ours %.3f s, reference %.3f s, ratio %.2f, peak resident over idle %s, our processor time "
        "%.2f s (%llu statements, %.1f MB/s)\n",
        bench::megabytes(dump.bytes).c_str(), ours, reference, ours / reference,
        bench::megabytes(run.peak_over_idle).c_str(), run.cpu, static_cast<unsigned long long>(dump.statements),
        dump.bytes / 1e6 / ours);
    // A large restore takes long; flushing shows each size's line at once even when the output
    // goes to a pipe or file.
    std::fflush(stdout);
    drop_database(account, REFERENCE_DATABASE);
  }

  // A stop during the largest restore: the run ends, and no statement of it is left on the server.
  const auto& largest = dumps.back();
  fresh_database(account, STOP_DATABASE);
  settle(account, folder);
  double stop_seconds = 0;
  // The stop comes at half the time of the full restore, but after 2 seconds at the latest: a
  // restore of 3 s is stopped at 1.5 s, one of 40 s at 2 s.
  const OurRun stopped = run_dump(account, STOP_DATABASE, largest, std::min(2.0, ours / 2), &stop_seconds);
  // The client asking this names no database, so its own query is not counted among those of the
  // stop database.
  const std::string left = client_text(account, folder,
                                       std::string("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '") +
                                           STOP_DATABASE + "' AND COMMAND = 'Query'");
  if (left != "0") bench::fail("a statement of the stopped run still runs on the server");
  // A run that finished before the stop took hold would prove nothing about stopping.
  if (stopped.progress->bytes_done >= largest.bytes) bench::fail("the stopped run went to the end of the file");
  std::printf("stop: ended %.3f s after the stop, at %s of %s\n", stop_seconds,
              bench::megabytes(static_cast<long long>(stopped.progress->bytes_done)).c_str(),
              bench::megabytes(static_cast<long long>(largest.bytes)).c_str());
  drop_database(account, STOP_DATABASE);

  vossa::foundation::LoggingService::shutdown();
  bench::remove_folder(folder);
  std::printf("script: ours %.3f, reference %.3f, ratio %.2f\n", ours, reference, ours / reference);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The size is parsed inside the lambda, so an argument that is not a number throws within
  // bench::run_main. Without one, the limit of 1000 includes all three sizes.
  if (argc > 1 && std::string(argv[1]) == "large")
    return bench::run_main([&] { return run_large(argc > 2 ? std::stoull(argv[2]) : 1000); });
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_script [large [LARGEST_MB]]\n");
    return 2;
  }
  return bench::run_main([] {
    std::setlocale(LC_ALL, "C.UTF-8");
    const auto account = bench::bench_account();
    const std::string folder = start_logging();

    const std::string script = Glib::build_filename(folder, "script.sql");
    Glib::file_set_contents(script, script_text());
    // Must come before the connection is opened, since that logs on to this database.
    bench::run_reference_client(account, {"-e", std::string("CREATE DATABASE IF NOT EXISTS `") + DATABASE + "`"});
    auto connection = bench::open_connection(account, DATABASE, UUID);

    const std::string expected = std::to_string(STATEMENTS - 2);
    std::vector<double> ours_rounds, reference_rounds;
    // Both sides run the same file into the same table in turn. Each count is taken before the
    // other side's run drops the table, so it belongs to the run just timed.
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

    // The summary takes medians over the rounds, so that one disturbed round weighs less than it
    // would in a mean.
    const double ours_median = bench::median(ours_rounds);
    const double reference_median = bench::median(reference_rounds);
    std::printf("script: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
                ours_median / reference_median);
    return 0;
  });
}
