// Data synchronisation against the reference client pair copying the whole table, a streamed dump
// piped into the command-line client, each shape in the same run as its reference:
//   sync: 1,000,000 rows with a composite key whose target differs in 5% of its rows (a third
//     updated, a third missing, a third only in the target); again for a table twice the size with
//     as many rows changed, where the memory must not grow with the table;
//   sync-empty: a first copy of the same 1,000,000 rows into an empty target;
//   sync-text-key: 1,000,000 rows keyed by a CHAR(36) text, 20% of them differing;
//   sync-keyless: a first copy of 200,000 rows of a table without a key into an empty target.
// Our runs take the wizard's steps: compare, the script page's script, run.
// Each line: NAME: ours <seconds>, reference <seconds>, ratio <ours/reference>, peak RSS <MB>
// (the peak resident memory of our compare and run).

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/error.h>
#include <glibmm/init.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/transform/deploy_script.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"

namespace {

using namespace orvandel;

constexpr const char* source_database = "orvandel_bench_sync";
constexpr const char* target_database = "orvandel_bench_sync_target";
constexpr const char* reference_database = "orvandel_bench_sync_reference";
constexpr const char* table = "accounts";

std::string qualified(const std::string& database) { return "`" + database + "`.`" + table + "`"; }

// The key of a row of the text-keyed source: a UUID-like text made from its number.
std::string text_key(const std::string& number) {
  const std::string hash = "MD5(" + number + ")";
  return "CONCAT_WS('-', SUBSTR(" + hash + ", 1, 8), SUBSTR(" + hash + ", 9, 4), SUBSTR(" + hash + ", 13, 4), SUBSTR(" +
         hash + ", 17, 4), SUBSTR(" + hash + ", 21, 12))";
}

// The source: `rows` rows keyed by (region, id), from the shared table (its ids again past its end);
// without a key when not `keyed`.
void make_source(providers::contracts::IProvider& provider, long long rows, bool keyed = true) {
  bench::fresh_database(provider, source_database);
  provider.execute_affect("CREATE TABLE " + qualified(source_database) +
                          " (region INT NOT NULL, id INT NOT NULL, name VARCHAR(32) NOT NULL,"
                          " amount DECIMAL(12,2) NOT NULL, created DATETIME NOT NULL, note TEXT NOT NULL" +
                          std::string(keyed ? ", PRIMARY KEY (region, id)" : "") +
                          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  const std::string shared = std::string("`") + bench::rows_1m_database + "`.`" + bench::rows_1m_table + "`";
  for (long long offset = 0; offset < rows; offset += bench::rows_1m_count)
    provider.execute_affect("INSERT INTO " + qualified(source_database) + " SELECT id % 97, id + " +
                            std::to_string(offset) + ", name, amount, created, note FROM " + shared +
                            " WHERE id <= " + std::to_string(rows - offset));
}

// The target: the source with one row in every `period / 3` changed, in equal thirds (60: 5%).
void make_target(providers::contracts::IProvider& provider, long long rows, int period) {
  const std::string every = " WHERE id % " + std::to_string(period) + " = ";
  bench::fresh_database(provider, target_database);
  provider.execute_affect("CREATE TABLE " + qualified(target_database) + " LIKE " + qualified(source_database));
  provider.execute_affect("INSERT INTO " + qualified(target_database) + " SELECT * FROM " + qualified(source_database));
  provider.execute_affect("UPDATE " + qualified(target_database) +
                          " SET amount = amount + 1, note = CONCAT(note, ' changed')" + every + "1");
  provider.execute_affect("DELETE FROM " + qualified(target_database) + every + "2");
  provider.execute_affect("INSERT INTO " + qualified(target_database) + " SELECT region, id + " + std::to_string(rows) +
                          ", name, amount, created, note FROM " + qualified(source_database) + every + "3");
}

// The text-keyed source: the shared table's rows keyed by a CHAR(36) text.
void make_text_source(providers::contracts::IProvider& provider) {
  bench::fresh_database(provider, source_database);
  provider.execute_affect("CREATE TABLE " + qualified(source_database) +
                          " (uid CHAR(36) NOT NULL PRIMARY KEY, id INT NOT NULL, name VARCHAR(32) NOT NULL,"
                          " amount DECIMAL(12,2) NOT NULL, created DATETIME NOT NULL, note TEXT NOT NULL)"
                          " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  const std::string shared = std::string("`") + bench::rows_1m_database + "`.`" + bench::rows_1m_table + "`";
  provider.execute_affect("INSERT INTO " + qualified(source_database) + " SELECT " + text_key("id") +
                          ", id, name, amount, created, note FROM " + shared);
}

// The text-keyed target: one row in every 15 updated, missing or only in the target (20%).
void make_text_target(providers::contracts::IProvider& provider) {
  bench::fresh_database(provider, target_database);
  provider.execute_affect("CREATE TABLE " + qualified(target_database) + " LIKE " + qualified(source_database));
  provider.execute_affect("INSERT INTO " + qualified(target_database) + " SELECT * FROM " + qualified(source_database));
  provider.execute_affect("UPDATE " + qualified(target_database) +
                          " SET note = CONCAT(note, ' changed') WHERE id % 15 = 1");
  provider.execute_affect("DELETE FROM " + qualified(target_database) + " WHERE id % 15 = 2");
  provider.execute_affect("INSERT INTO " + qualified(target_database) + " SELECT " + text_key("id + 2000000") +
                          ", id + 2000000, name, amount, created, note FROM " + qualified(source_database) +
                          " WHERE id % 15 = 3");
}

// An empty target of the source's table.
void make_empty_target(providers::contracts::IProvider& provider) {
  bench::fresh_database(provider, target_database);
  provider.execute_affect("CREATE TABLE " + qualified(target_database) + " LIKE " + qualified(source_database));
}

struct Ours {
  double seconds = 0;
  long long peak = 0;
  std::size_t changes = 0;
};

// Our engine as the wizard drives it: compare, then run; the peak memory over both.
Ours run_ours(const bench::BenchAccount& account) {
  auto source = bench::open_connection(account, source_database, "bench-sync");
  auto target = bench::open_connection(account, target_database, "bench-sync");
  auto options = std::make_shared<vossa::transform::TransformOptions>(vossa::transform::TransformOptions{
      {"OPTION|SOURCE|DATABASE", source_database},
      {"OPTION|TARGET|DATABASE", target_database},
      {"OPTION|TABLE|" + std::string(table), ""},
  });
  auto synchronizer = vossa::transform::UserdataSynchronizer::create(options);
  synchronizer->set_server_source(source);
  synchronizer->set_server_target(target);
  auto progress = vossa::contracts::ThreadProgress::create();
  synchronizer->set_progress(progress);
  Ours ours;
  // Memory an earlier run freed goes back first, so that the peak is this run's.
  malloc_trim(0);
  bench::reset_peak_resident();
  const double start = bench::now_seconds();
  synchronizer->initialize();
  for (const auto& summary : synchronizer->summaries())
    ours.changes += summary.inserts + summary.updates + summary.deletes;
  // The script page shows the head of the script.
  const auto shown =
      vossa::transform::DeployScript::head_of([&synchronizer](const auto& each) { synchronizer->generate_to(each); },
                                              vossa::transform::DeployScript::SHOWN_BYTES);
  if (ours.changes && shown.text.empty()) bench::fail("the script page shows no script");
  synchronizer->handle();
  ours.seconds = bench::now_seconds() - start;
  ours.peak = bench::peak_resident_bytes();
  synchronizer.reset();
  source->close();
  target->close();
  if (progress->error != 0 || progress->warning != 0 || !progress->finished) {
    std::string lines;
    for (const auto& line : progress->messages) lines += line + "\n";
    bench::fail("the synchronisation failed:\n" + lines);
  }
  return ours;
}

std::string checksum(providers::contracts::IProvider& provider, const std::string& database) {
  auto model = provider.execute_model("CHECKSUM TABLE " + qualified(database));
  return std::string(model->get_text_at(1, 0).value_or(""));
}

struct Shape {
  double ours = 0, theirs = 0;
  long long peak = 0;
};

// Three runs of one shape, each ours after the reference's: the medians and our highest peak.
Shape measure(const bench::BenchAccount& account, providers::contracts::IProvider& provider, const std::string& name,
              const std::function<void()>& make_target) {
  const std::string expected = checksum(provider, source_database);
  std::vector<double> ours, theirs;
  Shape shape;
  for (int run = 0; run < 3; ++run) {
    bench::fresh_database(provider, reference_database);
    theirs.push_back(bench::dump_into(account, source_database, table, reference_database));
    make_target();
    const Ours measured = run_ours(account);
    ours.push_back(measured.seconds);
    shape.peak = std::max(shape.peak, measured.peak);
    if (checksum(provider, target_database) != expected || checksum(provider, reference_database) != expected)
      bench::fail("a copy differs from the source");
    std::cout << name << " run " << run + 1 << ": ours " << bench::seconds_figure(measured.seconds) << " s ("
              << measured.changes << " rows changed, peak " << bench::megabytes(measured.peak) << "), reference "
              << bench::seconds_figure(theirs.back()) << " s\n";
  }
  shape.ours = bench::median(ours);
  shape.theirs = bench::median(theirs);
  return shape;
}

std::string line(const std::string& name, const Shape& shape) {
  return name + ": ours " + bench::seconds_figure(shape.ours) + ", reference " + bench::seconds_figure(shape.theirs) +
         ", ratio " + bench::seconds_figure(shape.ours / shape.theirs) + ", peak RSS " + bench::megabytes(shape.peak);
}

}  // namespace

int main(int argc, char** argv) {
  // One shape alone when named ("sync", "sync-empty", "sync-text-key", "sync-keyless").
  const std::string only = argc > 1 ? argv[1] : "";
  return bench::run_main([&only] {
    Glib::init();
    auto account = bench::bench_account();
    auto provider = bench::open_provider(account);
    bench::ensure_rows_1m(*provider);
    const long long rows = 1000000;
    auto wanted = [&only](const std::string& name) { return only.empty() || only == name; };
    std::vector<std::string> lines;
    if (wanted("sync") || wanted("sync-empty")) {
      make_source(*provider, rows);
      std::cout << "rows: " << rows << ", changed on the target: 5%\n";
    }
    if (wanted("sync"))
      lines.push_back(line("sync", measure(account, *provider, "sync", [&] { make_target(*provider, rows, 60); })));
    if (wanted("sync-empty"))
      lines.push_back(
          line("sync-empty", measure(account, *provider, "sync-empty", [&] { make_empty_target(*provider); })));

    if (wanted("sync")) {
      // Twice the rows, as many of them changed: the memory is what changed, not what the table holds.
      make_source(*provider, 2 * rows);
      make_target(*provider, 2 * rows, 120);
      const Ours twice = run_ours(account);
      if (checksum(*provider, target_database) != checksum(*provider, source_database))
        bench::fail("the target of twice the rows differs from the source");
      std::cout << "twice the rows: ours " << bench::seconds_figure(twice.seconds) << " s (" << twice.changes
                << " rows changed, peak " << bench::megabytes(twice.peak) << ")\n";
    }

    if (wanted("sync-text-key")) {
      make_text_source(*provider);
      lines.push_back(
          line("sync-text-key", measure(account, *provider, "sync-text-key", [&] { make_text_target(*provider); })));
    }

    if (wanted("sync-keyless")) {
      make_source(*provider, 200000, false);
      lines.push_back(
          line("sync-keyless", measure(account, *provider, "sync-keyless", [&] { make_empty_target(*provider); })));
    }

    for (const char* database : {source_database, target_database, reference_database})
      provider->execute_affect(std::string("DROP DATABASE IF EXISTS `") + database + "`");
    if (lines.empty()) bench::fail("no shape is named " + only);
    for (const auto& each : lines) std::cout << each << "\n";
    return 0;
  });
}
