// Import of a 1,000,000-row CSV file as the application runs it (asynchronous, its callbacks on a
// main loop, with the application's logging on) against LOAD DATA LOCAL INFILE of the same file by
// the reference client. The file holds quoted fields, commas, doubled quotes, NULLs and UTF-8; after
// each side the table must have the source's row count and checksum. While ours runs, the main loop
// is watched: how long it was kept from a timer of 5 ms, and how long its own work took.
//   import: ours <seconds>, reference <LOAD DATA> <seconds>, ratio <ours/reference>
// With an argument N (scripts/bench import N), one run of each on a file of the rows N times over
// (about N x 150 MB, into a table without a key; removed after), with the loop's figures per tenth
// of the run, so that what grows with the file shows:
//   import-large: <GB> GB, ours <seconds>, reference <seconds>, ratio <r>, stall <ms> ms

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glib/gstdio.h>

#include <giomm/init.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using namespace orvandel;
using vossa::supports::data::extractors::DsvExtractor;

constexpr long long ROWS = 1000000;
constexpr const char* SOURCE = "import_source";
constexpr const char* TARGET = "import_1m";
// Changing the content changes this comment, which makes the next run build the table again.
constexpr const char* content_version = "orvandel bench import source v1";

// The source rows: those of the benchmark table with NULLs in every nullable column, texts with
// commas, quotes (doubled in the file) and characters beyond ASCII.
void ensure_source(vossa::contracts::database::IConnection& connection, const std::string& database) {
  auto present =
      connection.execute_as_model("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                  database + "' AND TABLE_NAME = '" + SOURCE + "'");
  if (present->get_n_rows() == 1 && present->get_text_at(0, 0) == content_version) return;
  std::printf("creating %s (once)...\n", SOURCE);
  const std::string table = "`" + database + "`.`" + SOURCE + "`";
  connection.execute_no_query("DROP TABLE IF EXISTS " + table);
  connection.execute_no_query("CREATE TABLE " + table +
                              " (id INT NOT NULL PRIMARY KEY, name VARCHAR(64) NULL, amount DECIMAL(12,2) NULL,"
                              " created DATETIME NULL, note TEXT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"
                              " COMMENT='" +
                              std::string(content_version) + "'");
  connection.execute_no_query(
      "INSERT INTO " + table +
      " SELECT id,"
      " CASE id % 10 WHEN 0 THEN NULL WHEN 1 THEN CONCAT('say \"', name, '\", twice') WHEN 2 THEN"
      " CONCAT(name, ', Zürich – 東京') WHEN 3 THEN '' ELSE name END,"
      " IF(id % 7 = 0, NULL, amount), IF(id % 11 = 0, NULL, created),"
      " CASE id % 5 WHEN 0 THEN NULL WHEN 1 THEN CONCAT(note, ', \"quoted, with commas\"') WHEN 2 THEN"
      " CONCAT('naïve café ', note, ' 😀') ELSE note END"
      " FROM `" +
      std::string(bench::rows_1m_database) + "`.`" + bench::rows_1m_table + "` WHERE id <= " + std::to_string(ROWS));
}

std::string checksum(vossa::contracts::database::IConnection& connection, const std::string& table) {
  auto rows = connection.execute_as_model("CHECKSUM TABLE " + table);
  return std::string(rows->get_text_at(1, 0).value_or("")) + " / " +
         connection.execute_as_scalar("SELECT COUNT(*) FROM " + table)->to_string();
}

// Where the main loop's time goes while it runs: how long it was kept from a timer of 5 ms (a
// stall), and how long it spent between two polls, that is in its own sources' work (busy). A stall
// with no busy stretch to match it was spent outside the loop's work: the thread was not running.
class LoopMeter {
public:
  LoopMeter() {
    s_meter = this;
    m_start = m_last = g_get_monotonic_time();
    g_main_context_set_poll_func(nullptr, &LoopMeter::poll);
    m_timer = Glib::signal_timeout().connect(
        [this] {
          const gint64 now = g_get_monotonic_time();
          note(m_stalls, now, now - m_last - PERIOD_MS * 1000);
          m_last = now;
          return true;
        },
        PERIOD_MS);
  }
  ~LoopMeter() {
    m_timer.disconnect();
    g_main_context_set_poll_func(nullptr, nullptr);
    s_meter = nullptr;
  }
  void stop() { m_end = g_get_monotonic_time(); }
  // The rows stored by now.
  void rows(std::uint64_t count) {
    if (m_paces.empty() || count - m_paces.back().rows >= 100000) m_paces.push_back({g_get_monotonic_time(), count});
  }
  // Thousands of rows a second in each tenth of `total` rows.
  std::string pace_by_tenths(std::uint64_t total) const {
    std::string paces;
    Pace from{m_start, 0};
    std::size_t next = 0;
    for (int tenth = 1; tenth <= 10; ++tenth) {
      while (next < m_paces.size() && m_paces[next].rows < total * tenth / 10) ++next;
      const Pace to = next < m_paces.size() ? m_paces[next] : Pace{m_end, total};
      char text[32];
      std::snprintf(text, sizeof text, " %.0f",
                    to.at > from.at ? (to.rows - from.rows) * 1000.0 / static_cast<double>(to.at - from.at) : 0.0);
      paces += text;
      from = to;
    }
    return "thousands of rows a second per tenth of the rows:" + paces;
  }
  double longest_ms() const { return longest(m_stalls, 0, 1) / 1000.0; }
  // The longest stall and busy stretch in each tenth of the run, in ms.
  std::string by_tenths() const {
    std::string stalls, busy;
    char text[32];
    for (int tenth = 0; tenth < 10; ++tenth) {
      std::snprintf(text, sizeof text, " %.0f", longest(m_stalls, tenth / 10.0, (tenth + 1) / 10.0) / 1000.0);
      stalls += text;
      std::snprintf(text, sizeof text, " %.0f", longest(m_busy, tenth / 10.0, (tenth + 1) / 10.0) / 1000.0);
      busy += text;
    }
    return "longest stall per tenth of the run (ms):" + stalls + "\nlongest busy stretch per tenth (ms):" + busy;
  }

private:
  static constexpr int PERIOD_MS = 5;
  // Stretches shorter than this are not kept: a long run would keep millions.
  static constexpr gint64 KEPT_US = 2000;
  struct Stretch {
    gint64 at;
    gint64 length;
  };
  struct Pace {
    gint64 at;
    std::uint64_t rows;
  };
  static gint poll(GPollFD* fds, guint count, gint timeout) {
    const gint64 entered = g_get_monotonic_time();
    if (s_meter->m_left) note(s_meter->m_busy, entered, entered - s_meter->m_left);
    const gint result = g_poll(fds, count, timeout);
    s_meter->m_left = g_get_monotonic_time();
    return result;
  }
  static void note(std::vector<Stretch>& stretches, gint64 at, gint64 length) {
    if (length >= KEPT_US) stretches.push_back({at, length});
  }
  gint64 longest(const std::vector<Stretch>& stretches, double from, double to) const {
    const gint64 end = m_end ? m_end : g_get_monotonic_time();
    const auto first = m_start + static_cast<gint64>((end - m_start) * from);
    const auto last = m_start + static_cast<gint64>((end - m_start) * to);
    gint64 most = 0;
    for (const auto& stretch : stretches)
      if (stretch.at >= first && stretch.at <= last) most = std::max(most, stretch.length);
    return most;
  }

  static inline LoopMeter* s_meter = nullptr;
  sigc::connection m_timer;
  gint64 m_start = 0, m_end = 0, m_last = 0, m_left = 0;
  std::vector<Stretch> m_stalls, m_busy;
  std::vector<Pace> m_paces;
};

// `copies` times the rows of `csv` (its header once) into `large`.
void repeat_rows(const std::string& csv, const std::string& large, int copies) {
  std::ifstream in(csv, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto header = text.find('\n') + 1;
  std::ofstream out(large, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(header));
  for (int i = 0; i < copies; ++i) out.write(text.data() + header, static_cast<std::streamsize>(text.size() - header));
  if (!out.flush()) bench::fail("could not write " + large);
}

// One import of `csv` into `target` as the application runs it, watched by `meter`; the rows it
// stored, or -1 with `failure` said.
std::int64_t run_ours(const std::shared_ptr<vossa::supports::database::mysql::MySQLConnection>& connection,
                      const std::shared_ptr<model::meta::MetaTable>& target, const std::string& csv,
                      std::string& failure, double& seconds, std::unique_ptr<LoopMeter>& meter) {
  auto loop = Glib::MainLoop::create();
  auto importer = DsvExtractor::create("csv");
  importer->get_options() = {{"FILENAME", csv}, {"ACTION", "append"}, {"NULL_VALUE", "NULL"}};
  std::int64_t imported = -1;
  const double start = bench::now_seconds();
  meter = std::make_unique<LoopMeter>();
  // Progress as the import wizard takes it, which also gives the pace of each tenth of the rows.
  auto progress = [&meter](std::uint64_t, std::uint64_t rows, std::string_view) { meter->rows(rows); };
  importer->import_from_file_async(connection, target, progress, [&](const auto& result) {
    try {
      imported = importer->import_from_file_finish(result);
    } catch (const Glib::Error& error) {
      failure = error.what();
    }
    loop->quit();
  });
  loop->run();
  meter->stop();
  seconds = bench::now_seconds() - start;
  return imported;
}

double run_load_data(const bench::BenchAccount& account, const std::string& database, const std::string& table,
                     const std::string& csv) {
  return bench::run_reference_client(
      account, {"--local-infile=1", database, "-e",
                "LOAD DATA LOCAL INFILE '" + csv + "' INTO TABLE `" + table +
                    "` CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' "
                    "LINES TERMINATED BY '\\n' IGNORE 1 LINES"});
}

// One run of each on the rows `copies` times over; both must store the same rows.
void run_large(const bench::BenchAccount& account,
               const std::shared_ptr<vossa::supports::database::mysql::MySQLConnection>& connection,
               const std::shared_ptr<model::meta::MetaTable>& target, const std::string& csv, int copies) {
  const std::string database = bench::rows_1m_database;
  const std::string table = "`" + database + "`.`" + TARGET + "`";
  const std::string large = csv + ".large";
  repeat_rows(csv, large, copies);
  GStatBuf info;
  const double gigabytes = g_stat(large.c_str(), &info) == 0 ? info.st_size / 1e9 : 0;
  // Without a key, so that the rows may repeat.
  connection->execute_no_query("DROP TABLE IF EXISTS " + table);
  connection->execute_no_query("CREATE TABLE " + table + " AS SELECT * FROM `" + database + "`.`" + SOURCE +
                               "` WHERE FALSE");
  std::string failure;
  double ours = 0;
  std::unique_ptr<LoopMeter> meter;
  const std::int64_t imported = run_ours(connection, target, large, failure, ours, meter);
  const std::string ours_sum = checksum(*connection, table);
  if (imported != ROWS * copies) bench::fail("ours imported " + std::to_string(imported) + " rows " + failure);
  connection->execute_no_query("TRUNCATE TABLE " + table);
  const double reference = run_load_data(account, database, TARGET, large);
  const std::string theirs_sum = checksum(*connection, table);
  g_remove(large.c_str());
  connection->execute_no_query("DROP TABLE " + table);
  if (theirs_sum != ours_sum) bench::fail("LOAD DATA gave " + theirs_sum + ", ours " + ours_sum);
  std::printf("%s\n%s\n", meter->by_tenths().c_str(), meter->pace_by_tenths(ROWS * copies).c_str());
  std::printf("import-large: %.1f GB, ours %.3f, reference %.3f, ratio %.2f, stall %.1f ms\n", gigabytes, ours,
              reference, ours / reference, meter->longest_ms());
}

int run_bench(int copies) {
  std::setlocale(LC_ALL, "C.UTF-8");
  auto account = bench::bench_account();
  const std::string folder = bench::make_bench_folder("import");
  Gio::init();
  // Logging as the application runs it: every statement's lines go to the server's temporary file
  // and to the application slice.
  vossa::foundation::Services::initialize();
  vossa::foundation::Services::register_type<vossa::contracts::log::ILogManager, vossa::supports::log::LogManager>();
  vossa::foundation::LoggingService::initialize("Orvandel MySQL AI", vossa::contracts::log::LogLevel::PLAIN,
                                                Glib::build_filename(folder, "logs"), 1048576);
  const std::string database = bench::rows_1m_database;
  const std::string source = "`" + database + "`.`" + SOURCE + "`";
  const std::string table = "`" + database + "`.`" + TARGET + "`";
  bench::ensure_rows_1m(*bench::open_provider(account));
  auto connection = bench::open_connection(account, database, "5d2e8a31-0b7c-4f96-a1e4-93c0d7b26f58");
  ensure_source(*connection, database);
  const std::string expected = checksum(*connection, source);
  connection->execute_no_query("DROP TABLE IF EXISTS " + table);
  connection->execute_no_query("CREATE TABLE " + table + " LIKE " + source);

  // The file as our CSV export writes it, NULL written as the bare word the reference reads as one.
  const std::string csv = Glib::build_filename(folder, "rows.csv");
  auto exporter = DsvExtractor::create("csv");
  exporter->get_options() = {{"NULL_VALUE", "NULL"}};
  auto reader = connection->execute_reader("SELECT * FROM " + source + " ORDER BY id");
  exporter->export_reader_to_file(*reader, csv);
  reader.reset();

  auto target = model::meta::MetaTable::create_with_names(database, database, TARGET);
  auto shape = connection->execute_as_model("SELECT * FROM " + source + " LIMIT 0");
  for (const auto& column : shape->get_columns()) {
    auto meta = target->new_column(column->get_name(), static_cast<int>(column->get_data_type()));
    meta->set_data_text(model::meta::MetaObject::SOURCE, column->get_name());
  }
  if (copies > 1) {
    run_large(account, connection, target, csv, copies);
    connection->close();
    vossa::foundation::LoggingService::shutdown();
    bench::remove_folder(folder);
    return 0;
  }

  std::vector<double> ours, load_data;
  double stall = 0;
  for (int run = 0; run < 3; ++run) {
    connection->execute_no_query("TRUNCATE TABLE " + table);
    std::string failure;
    double seconds = 0;
    std::unique_ptr<LoopMeter> meter;
    const std::int64_t imported = run_ours(connection, target, csv, failure, seconds, meter);
    ours.push_back(seconds);
    stall = std::max(stall, meter->longest_ms());
    const std::string ours_sum = checksum(*connection, table);
    if (imported != ROWS || ours_sum != expected)
      bench::fail("ours imported " + std::to_string(imported) + " rows " + failure + ": " + ours_sum +
                  ", the source has " + expected);

    connection->execute_no_query("TRUNCATE TABLE " + table);
    load_data.push_back(run_load_data(account, database, TARGET, csv));
    const std::string theirs_sum = checksum(*connection, table);
    if (theirs_sum != expected) bench::fail("LOAD DATA gave " + theirs_sum + ", the source has " + expected);
    std::printf("run %d: ours %.3f s (longest main-loop stall %.1f ms), LOAD DATA LOCAL INFILE %.3f s; both %s\n",
                run + 1, ours.back(), meter->longest_ms(), load_data.back(), expected.c_str());
  }
  connection->execute_no_query("DROP TABLE " + table);
  connection->close();
  vossa::foundation::LoggingService::shutdown();
  bench::remove_folder(folder);
  const double ours_median = bench::median(ours), load_median = bench::median(load_data);
  std::printf("per row: ours %.1f us, LOAD DATA %.1f us\n", ours_median * 1e6 / ROWS, load_median * 1e6 / ROWS);
  std::printf("longest main-loop stall during our imports: %.1f ms\n", stall);
  std::printf("import: ours %.3f, reference <LOAD DATA> %.3f, ratio %.2f\n", ours_median, load_median,
              ours_median / load_median);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int copies = argc > 1 ? std::atoi(argv[1]) : 1;
  if (copies < 1) {
    std::fprintf(stderr, "import: failed: the argument is how many times over the rows go into the file\n");
    return 1;
  }
  return bench::run_main([copies] { return run_bench(copies); });
}
