// Copying a table of 1,000,000 rows from one database to another: our transfer engine against the
// reference client pair, a streamed dump of multi-row INSERTs piped into the command-line client.
//   transfer: ours <seconds>, reference <seconds>, ratio <ours/reference>
// With the argument "keyless" the table has no key, so that our engine copies it in one stream.
// With the argument "mydumper" the reference is mydumper and myloader with 4 threads each (the
// dump written to a folder, then loaded), counted together.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/init.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/transform/transfer.hpp"

namespace {

using namespace orvandel;

// Times two ways of copying one table, three runs each, and reports the medians and their ratio.
// main() builds a source database from a shared table; each run then fills one target with the
// reference tools and another with the engine, and compares CHECKSUM TABLE results across all
// three databases. The copying functions return only seconds, so a failed copy has to end the
// process or show up in the checksums.
constexpr const char* source_database = "orvandel_bench_transfer";
constexpr const char* ours_database = "orvandel_bench_transfer_ours";
constexpr const char* reference_database = "orvandel_bench_transfer_reference";
constexpr const char* table = "rows_1m";
constexpr long long rows = 1000000;

std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> open(const bench::BenchAccount& account,
                                                                        const std::string& database) {
  return bench::open_connection(account, database, "bench-transfer");
}

// Our engine, as the transfer wizard drives it: the table under its own name, into another database.
double run_ours(const bench::BenchAccount& account) {
  auto source = open(account, source_database);
  auto target = open(account, ours_database);
  // The keys are paths joined by "|". SCHEMA|orvandel_bench_transfer|NAME is set to
  // orvandel_bench_transfer_ours, which sends the schema's table to the other database.
  auto options = std::make_shared<vossa::transform::TransformOptions>(vossa::transform::TransformOptions{
      {"OPTION|SOURCE|DATABASE", source_database},
      {"SCHEMA|" + std::string(source_database) + "|MODE", "true"},
      {"SCHEMA|" + std::string(source_database) + "|NAME", ours_database},
      {"TABLE|" + std::string(table) + "|MODE", "false"},
  });
  auto transfer = vossa::transform::Transfer::create(options);
  transfer->set_server_source(source);
  transfer->set_server_target(target);
  auto progress = vossa::contracts::ThreadProgress::create();
  transfer->set_progress(progress);
  transfer->initialize();
  // The clock starts after initialize(), so connecting and setting up are left out of the figure
  // and handle() alone is measured.
  const double start = bench::now_seconds();
  transfer->handle();
  const double took = bench::now_seconds() - start;
  source->close();
  target->close();
  // The outcome is read from progress: a nonzero error or a transfer not marked finished counts as
  // a failure.
  if (progress->error != 0 || !progress->finished) {
    std::cerr << "the transfer failed:\n";
    for (const auto& line : progress->messages) std::cerr << line << "\n";
    std::exit(1);
  }
  return took;
}

// mariadb-dump --quick --extended-insert | mariadb.
double run_reference(const bench::BenchAccount& account) {
  return bench::dump_into(account, source_database, table, reference_database);
}

// mydumper into a folder, then myloader from it into the reference database; their account from an
// options file of mode 0600, never a command line.
double run_mydumper(const bench::BenchAccount& account, const std::string& folder) {
  const std::string options = Glib::build_filename(folder, "account.cnf");
  const std::string dump = Glib::build_filename(folder, "dump");
  std::string text;
  // The same account is written under three group names, so one file serves both programs.
  for (const char* group : {"client", "mydumper", "myloader"})
    text += std::string("[") + group + "]\nhost=" + account.host + "\nport=" + std::to_string(account.port) +
            "\nuser=" + account.user + "\npassword=" + account.password + "\n";
  {
    // The leading :: is needed, as this namespace's own open() hides the POSIX call. Runs two and
    // three find the file already there, and O_TRUNC empties it before the same text is written
    // again.
    const int fd = ::open(options.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A short write counts as a failure too, since a cut-off options file could lack part of the
    // account.
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::perror("options file");
      std::exit(1);
    }
    close(fd);
  }
  // The folder is shared by all runs, so the dump of the run before is removed first.
  if (g_file_test(dump.c_str(), G_FILE_TEST_IS_DIR)) bench::remove_folder(dump);
  // The source database holds the one table.
  const std::vector<std::string> dumper = {"mydumper",
                                           "--defaults-file=" + options,
                                           "--threads=4",
                                           "--rows=250000",
                                           "--database=" + std::string(source_database),
                                           "--outputdir=" + dump};
  const std::vector<std::string> loader = {"myloader",
                                           "--defaults-file=" + options,
                                           "--threads=4",
                                           "--directory=" + dump,
                                           "--source-db=" + std::string(source_database),
                                           "--database=" + std::string(reference_database),
                                           "--overwrite-tables"};
  return bench::run_reference(account, dumper) + bench::run_reference(account, loader);
}

std::string checksum(providers::contracts::IProvider& provider, const std::string& database) {
  // The statement answers one row of table name and checksum, so column 1 of row 0 is the figure.
  auto model = provider.execute_model("CHECKSUM TABLE `" + database + "`.`" + table + "`");
  return std::string(model->get_text_at(1, 0).value_or(""));
}

}  // namespace

int main(int argc, char** argv) {
  Glib::init();
  // Both flags come from the first argument, so at most one is set; another word or none runs the
  // plain comparison.
  const bool keyless = argc > 1 && std::string(argv[1]) == "keyless";
  const bool mydumper = argc > 1 && std::string(argv[1]) == "mydumper";
  auto account = bench::bench_account();
  // This also installs the handlers that stop child processes and remove the folder, so an
  // exception that leaves main() uncaught ends in fail().
  const std::string folder = bench::make_bench_folder("transfer");
  try {
    auto provider = bench::open_provider(account);
    bench::ensure_rows_1m(*provider);
    // The source is a copy made for this benchmark, so dropping its key below leaves the shared
    // table as it is.
    bench::fresh_database(*provider, source_database);
    provider->execute_affect(std::string("CREATE TABLE `") + source_database + "`.`" + table + "` LIKE `" +
                             bench::rows_1m_database + "`.`" + bench::rows_1m_table + "`");
    // The limit is on id, so it gives 1,000,000 rows when the ids run from 1 without gaps.
    provider->execute_affect(std::string("INSERT INTO `") + source_database + "`.`" + table + "` SELECT * FROM `" +
                             bench::rows_1m_database + "`.`" + bench::rows_1m_table +
                             "` WHERE id <= " + std::to_string(rows));
    if (keyless)
      provider->execute_affect(std::string("ALTER TABLE `") + source_database + "`.`" + table + "` DROP PRIMARY KEY");
    std::cout << "rows: " << rows << "\n";

    std::vector<double> ours, theirs;
    for (int run = 0; run < 3; ++run) {
      // The targets are prepared outside the timed calls. Reference and engine alternate, so a
      // server that slows down or warms up over time affects both.
      bench::fresh_database(*provider, reference_database);
      theirs.push_back(mydumper ? run_mydumper(account, folder) : run_reference(account));
      bench::fresh_database(*provider, ours_database);
      ours.push_back(run_ours(account));
      // Both copies of every run have the source's rows.
      const std::string expected = checksum(*provider, source_database);
      if (checksum(*provider, ours_database) != expected || checksum(*provider, reference_database) != expected) {
        std::cerr << "the copies differ from the source\n";
        return 1;
      }
      std::cout << "run " << run + 1 << ": ours " << bench::seconds_figure(ours.back()) << " s, reference "
                << bench::seconds_figure(theirs.back()) << " s; checksums equal: " << expected << "\n";
    }
    std::cout << "ours:";
    for (double s : ours) std::cout << " " << bench::seconds_figure(s);
    std::cout << " s\nreference:";
    for (double s : theirs) std::cout << " " << bench::seconds_figure(s);
    std::cout << " s\n";
    for (const char* database : {source_database, ours_database, reference_database})
      provider->execute_affect(std::string("DROP DATABASE IF EXISTS `") + database + "`");
    // A ratio below 1 means our engine was faster: medians of 4 s and 8 s give 0.5.
    const double ours_median = bench::median(ours), theirs_median = bench::median(theirs);
    bench::remove_folder(folder);
    std::cout << (keyless    ? "transfer keyless: ours "
                  : mydumper ? "transfer mydumper: ours "
                             : "transfer: ours ")
              << bench::seconds_figure(ours_median) << ", reference " << bench::seconds_figure(theirs_median)
              << ", ratio " << bench::seconds_figure(ours_median / theirs_median) << "\n";
  } catch (const Glib::Error& error) {
    std::cerr << "transfer: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
