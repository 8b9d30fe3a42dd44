// Import of a 1,000,000-row CSV file as the application runs it (asynchronous, its callbacks on a
// main loop, with the application's logging on) against LOAD DATA LOCAL INFILE of the same file by
// the reference client. The file holds quoted fields, commas, doubled quotes, NULLs and UTF-8; after
// each side the table must have the source's row count and checksum. While ours runs, a timer of
// the main loop measures how long the loop was kept from running.
//   import: ours <seconds>, reference <LOAD DATA> <seconds>, ratio <ours/reference>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <giomm/init.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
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

// The longest time a main loop was kept from its timer of 5 ms, while it runs.
class StallMeter {
public:
  StallMeter() {
    m_last = g_get_monotonic_time();
    m_timer = Glib::signal_timeout().connect(
        [this] {
          const gint64 now = g_get_monotonic_time();
          m_longest = std::max(m_longest, now - m_last - PERIOD_MS * 1000);
          m_last = now;
          return true;
        },
        PERIOD_MS);
  }
  ~StallMeter() { m_timer.disconnect(); }
  double longest_ms() const { return m_longest / 1000.0; }

private:
  static constexpr int PERIOD_MS = 5;
  sigc::connection m_timer;
  gint64 m_last = 0;
  gint64 m_longest = 0;
};

}  // namespace

int main() {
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
  try {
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

    auto loop = Glib::MainLoop::create();
    std::vector<double> ours, load_data, stalls;
    for (int run = 0; run < 3; ++run) {
      connection->execute_no_query("TRUNCATE TABLE " + table);
      auto importer = DsvExtractor::create("csv");
      importer->get_options() = {{"FILENAME", csv}, {"ACTION", "append"}, {"NULL_VALUE", "NULL"}};
      std::int64_t imported = -1;
      std::string failure;
      double start = bench::now_seconds();
      {
        StallMeter stall;
        importer->import_from_file_async(connection, target, {}, [&](const auto& result) {
          try {
            imported = importer->import_from_file_finish(result);
          } catch (const Glib::Error& error) {
            failure = error.what();
          }
          loop->quit();
        });
        loop->run();
        stalls.push_back(stall.longest_ms());
      }
      ours.push_back(bench::now_seconds() - start);
      const std::string ours_sum = checksum(*connection, table);
      if (imported != ROWS || ours_sum != expected) {
        std::fprintf(stderr, "ours imported %lld rows %s: %s, the source has %s\n", static_cast<long long>(imported),
                     failure.c_str(), ours_sum.c_str(), expected.c_str());
        return 1;
      }

      connection->execute_no_query("TRUNCATE TABLE " + table);
      load_data.push_back(bench::run_reference_client(
          account, {"--local-infile=1", database, "-e",
                    "LOAD DATA LOCAL INFILE '" + csv + "' INTO TABLE `" + TARGET +
                        "` CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' "
                        "LINES TERMINATED BY '\\n' IGNORE 1 LINES"}));
      const std::string theirs_sum = checksum(*connection, table);
      if (theirs_sum != expected) {
        std::fprintf(stderr, "LOAD DATA gave %s, the source has %s\n", theirs_sum.c_str(), expected.c_str());
        return 1;
      }
      std::printf("run %d: ours %.3f s (longest main-loop stall %.1f ms), LOAD DATA LOCAL INFILE %.3f s; both %s\n",
                  run + 1, ours.back(), stalls.back(), load_data.back(), expected.c_str());
    }
    connection->execute_no_query("DROP TABLE " + table);
    connection->close();
    vossa::foundation::LoggingService::shutdown();
    bench::remove_folder(folder);
    const double ours_median = bench::median(ours), load_median = bench::median(load_data);
    double stall = 0;
    for (double s : stalls) stall = std::max(stall, s);
    std::printf("per row: ours %.1f us, LOAD DATA %.1f us\n", ours_median * 1e6 / ROWS, load_median * 1e6 / ROWS);
    std::printf("longest main-loop stall during our imports: %.1f ms\n", stall);
    std::printf("import: ours %.3f, reference <LOAD DATA> %.3f, ratio %.2f\n", ours_median, load_median,
                ours_median / load_median);
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "import: %s\n", error.what());
    bench::remove_folder(folder);
    return 1;
  }
  return 0;
}
