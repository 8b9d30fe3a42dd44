// Import of the 1,000,000-row benchmark table from a CSV file as the engine sends it (multi-row
// INSERTs, with the application's logging on), against LOAD DATA LOCAL INFILE of the same file by the
// reference client. The reference client running one INSERT per row from a file with autocommit
// (the engine's old way) is printed too, from one run.
//   import: ours <seconds>, reference <LOAD DATA> <seconds>, ratio <ours/reference>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <giomm/init.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/dsv_reader.hpp"
#include "vossa/supports/data/extractors/import_statements.hpp"
#include "vossa/supports/data/extractors/source_stream.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace {

using namespace orvandel;
using vossa::supports::data::extractors::DsvExtractor;

constexpr int ROWS = 1000000;
constexpr const char* TARGET = "import_1m";

// The statements of the file one per row, one per line.
std::string statements_of(const std::string& csv, const model::meta::MetaTable& table,
                          vossa::contracts::database::IConnection& connection) {
  using namespace vossa::supports::data::extractors;
  DsvReader reader(open_option_file({{"FILENAME", csv}}), DsvOptions::resolve({}));
  std::vector<DsvReader::Field> fields;
  reader.read_row(fields);
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.text);
  ImportStatements statements(table, "append", names,
                              [&connection](std::string_view text) { return connection.escape_string(text); });
  std::string script;
  while (reader.read_row(fields)) {
    std::vector<std::optional<std::string>> values;
    for (auto& field : fields)
      values.push_back(reader.is_null(field) ? std::nullopt : std::optional<std::string>(field.text));
    script += statements.build(names, values) + "\n";
  }
  return script;
}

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
  const std::string table = std::string("`") + database + "`.`" + TARGET + "`";
  try {
    bench::ensure_rows_1m(*bench::open_provider(account));

    auto connection = bench::open_connection(account, database, "5d2e8a31-0b7c-4f96-a1e4-93c0d7b26f58");
    connection->execute_no_query("DROP TABLE IF EXISTS " + table);
    connection->execute_no_query("CREATE TABLE " + table + " LIKE `" + database + "`.`" + bench::rows_1m_table + "`");

    // The file: the first 100,000 rows as our CSV export writes them.
    const std::string csv = Glib::build_filename(folder, "rows.csv");
    auto rows = connection->execute_as_model("SELECT * FROM `" + database + "`.`" + bench::rows_1m_table +
                                             "` ORDER BY id LIMIT " + std::to_string(ROWS));
    DsvExtractor::create("csv")->export_to_file(*rows, csv);

    auto target = model::meta::MetaTable::create_with_names(database, database, TARGET);
    for (const auto& column : rows->get_columns()) {
      auto meta = target->new_column(column->get_name(), static_cast<int>(column->get_data_type()));
      meta->set_data_text(model::meta::MetaObject::SOURCE, column->get_name());
    }
    rows.reset();
    const std::string script = Glib::build_filename(folder, "inserts.sql");
    Glib::file_set_contents(script, statements_of(csv, *target, *connection));

    auto loop = Glib::MainLoop::create();
    std::vector<double> ours, load_data;
    for (int run = 0; run < 3; ++run) {
      connection->execute_no_query("TRUNCATE TABLE " + table);
      auto importer = DsvExtractor::create("csv");
      importer->get_options() = {{"FILENAME", csv}, {"ACTION", "append"}};
      std::int64_t imported = -1;
      double start = bench::now_seconds();
      importer->import_from_file_async(connection, target, {}, [&](const auto& result) {
        imported = importer->import_from_file_finish(result);
        loop->quit();
      });
      loop->run();
      ours.push_back(bench::now_seconds() - start);
      if (imported != ROWS) {
        std::fprintf(stderr, "imported %lld rows\n", static_cast<long long>(imported));
        return 1;
      }

      connection->execute_no_query("TRUNCATE TABLE " + table);
      load_data.push_back(bench::run_reference_client(
          account, {"--local-infile=1", database, "-e",
                    "LOAD DATA LOCAL INFILE '" + csv + "' INTO TABLE `" + TARGET +
                        "` CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' "
                        "LINES TERMINATED BY '\\n' IGNORE 1 LINES"}));
      std::printf("run %d: ours %.3f s, LOAD DATA LOCAL INFILE %.3f s\n", run + 1, ours.back(), load_data.back());
    }
    // One INSERT per row: slow, so one run.
    connection->execute_no_query("TRUNCATE TABLE " + table);
    const double per_row = bench::run_reference_client(account, {"--batch", database, "-e", "source " + script});
    connection->execute_no_query("DROP TABLE " + table);
    connection->close();
    vossa::foundation::LoggingService::shutdown();
    bench::remove_folder(folder);
    double ours_median = bench::median(ours), load_median = bench::median(load_data);
    std::printf("one INSERT per row (reference client, one run): %.3f s (ours / it %.2f)\n", per_row,
                ours_median / per_row);
    std::printf("per row: ours %.1f us, LOAD DATA %.1f us\n", ours_median * 1e6 / ROWS, load_median * 1e6 / ROWS);
    std::printf("import: ours %.3f, reference <LOAD DATA> %.3f, ratio %.2f\n", ours_median, load_median,
                ours_median / load_median);
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "import: %s\n", error.what());
    bench::remove_folder(folder);
    return 1;
  }
  return 0;
}
