// Reads the whole structure of a 500-table and of a 5,000-table schema into meta objects (a deep,
// detailed fill of the database, as the dump and the transfer do) against `mariadb-dump --no-data`
// of the same schema. The schemas are created on the first run and reused.
// First a small schema with geometry columns is read on the server as it is and again with 5,000
// tables more in another schema: its figure is not to grow with tables it does not read.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <glibmm/init.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/filler_tables.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_constraint.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using orvandel::bench::BenchAccount;
using orvandel::model::meta::MetaDatabase;
using orvandel::vossa::supports::database::mysql::MySQLConnection;

// One schema measured: its size, its name and the rounds run on it.
struct Size {
  // Number of tables the schema must hold. prepare() compares it with the server's count to decide
  // on reuse, and main() checks the filled objects against it.
  int tables;
  const char* database;
  int rounds;
};
// The order matters to main(): the first entry is the base of the cost comparison, and the last
// one triggers the closing summary lines.
constexpr Size SIZES[] = {{500, "orvandel_bench_catalogue", 5}, {5000, "orvandel_bench_catalogue_5k", 3}};

// The prepare functions pass an empty database name, because the schema they are about to check or
// create may not exist yet.
std::shared_ptr<MySQLConnection> open(const BenchAccount& server, const std::string& database) {
  return orvandel::bench::open_connection(server, database, "bench-catalogue");
}

// The number is padded to at least three digits and grows beyond that: 7 gives t007 and 4999 gives
// t4999. Sixteen bytes hold the letter, any int and the terminator.
std::string table_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%03d", i);
  return name;
}

// Creates the schema unless a complete one is there from an earlier run.
void prepare(const BenchAccount& server, const Size& size) {
  const std::string database = size.database;
  auto connection = open(server, "");
  // Only the number of tables is compared, not their definitions. After an interrupted run the
  // count is too low and the schema is built anew, but a changed CREATE TABLE below takes effect
  // only once the old schema has been dropped.
  auto count = connection->execute_as_scalar(std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                         "TABLE_SCHEMA = '") +
                                             database + "'");
  if (count && count->to_string() == std::to_string(size.tables)) return;
  std::printf("creating %d tables in %s\n", size.tables, size.database);
  connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + database + "`");
  connection->execute_no_query(std::string("CREATE DATABASE `") + database + "` CHARACTER SET utf8mb4");
  for (int i = 0; i < size.tables; ++i) {
    const std::string name = table_name(i);
    // Each table's foreign key points to the table made just before it, t002 to t001, so the
    // tables must be created in ascending order. The first has no predecessor and refers to
    // itself.
    const std::string previous = table_name(i == 0 ? 0 : i - 1);
    // main() expects exactly six columns and four indexes and constraints from this definition, so
    // a column or key added here must be matched there. No key declared here covers parent_id, so
    // InnoDB adds an index for the foreign key by itself.
    connection->execute_no_query("CREATE TABLE `" + database + "`.`" + name +
                                 "` (\n"
                                 "  `id` INT NOT NULL AUTO_INCREMENT,\n"
                                 "  `code` VARCHAR(40) NOT NULL,\n"
                                 "  `parent_id` INT NULL,\n"
                                 "  `body` TEXT,\n"
                                 "  `amount` DECIMAL(12,2) NOT NULL DEFAULT 0.00,\n"
                                 "  `created` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
                                 "  PRIMARY KEY (`id`),\n"
                                 "  UNIQUE KEY `uq_code` (`code`),\n"
                                 "  KEY `ix_created` (`created`),\n"
                                 "  CONSTRAINT `fk_" +
                                 name + "_parent` FOREIGN KEY (`parent_id`) REFERENCES `" + previous +
                                 "` (`id`)\n"
                                 ") ENGINE=InnoDB COMMENT='table " +
                                 name + "'");
  }
}

constexpr const char* GEOMETRY_DATABASE = "orvandel_bench_catalogue_geo";
constexpr int GEOMETRY_TABLES = 40;

// Tables like the others, every tenth with a place: in a spatial reference system, or not.
void prepare_geometry(const BenchAccount& server) {
  auto connection = open(server, "");
  auto count = connection->execute_as_scalar(std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                         "TABLE_SCHEMA = '") +
                                             GEOMETRY_DATABASE + "'");
  // A missing result counts as not ready, and so does any number other than 40; both lead to a
  // full rebuild.
  if (count && count->to_string() == std::to_string(GEOMETRY_TABLES)) return;
  connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + GEOMETRY_DATABASE + "`");
  connection->execute_no_query(std::string("CREATE DATABASE `") + GEOMETRY_DATABASE + "` CHARACTER SET utf8mb4");
  for (int i = 0; i < GEOMETRY_TABLES; ++i) {
    // Of the 40 tables, 0 and 20 get a point with reference system 4326, 10 and 30 get a polygon
    // without one, and the other 36 get no geometry column.
    const std::string spot = i % 10 != 0   ? ""
                             : i % 20 == 0 ? ", spot POINT REF_SYSTEM_ID=4326 NOT NULL"
                                           : ", area POLYGON";
    connection->execute_no_query(
        "CREATE TABLE `" + std::string(GEOMETRY_DATABASE) + "`.`" + table_name(i) +
        "` (id INT PRIMARY KEY, code VARCHAR(40) NOT NULL, body TEXT, UNIQUE KEY uq_code (code)" + spot + ")");
  }
}

// Times one deep fill on a connection of its own. The three counts describe this call alone, so
// after several rounds the caller holds those of the last one.
double run_ours(const BenchAccount& server, const char* name, std::size_t& tables, std::size_t& columns,
                std::size_t& details) {
  auto connection = open(server, name);
  auto adapter = connection->adapter();
  // The clock starts once the connection and its adapter are there, so connecting is not part of
  // the figure.
  const double start = orvandel::bench::now_seconds();
  // A new object for each call, so that no round finds the structure already filled in by the one
  // before.
  auto database = MetaDatabase::create_with_name(name);
  adapter->fill_meta_object(*database, true, true);
  const double elapsed = orvandel::bench::now_seconds() - start;
  // The caller hands in the same variables every round; without this reset the second round would
  // report twice the tables. The clock has already stopped, so the counting is not timed.
  tables = columns = details = 0;
  for (const auto& schema : database->get_schemas())
    for (const auto& table : schema->get_tables()) {
      ++tables;
      columns += table->get_columns().size();
      details += table->get_indexes().size() + table->get_constraints().size();
    }
  connection->close();
  return elapsed;
}

double run_reference(const BenchAccount& server, const char* name) {
  auto command = orvandel::bench::reference_command(server, "mariadb-dump");
  command.insert(command.end(), {"--no-data", name});
  return orvandel::bench::run_reference(server, command);
}

}  // namespace

int main() {
  Glib::init();
  const BenchAccount server = orvandel::bench::bench_account();
  // The geometry schema on the server as it is, then with the filler's tables beside it.
  prepare_geometry(server);
  // The filler must be gone before the first pass, since an earlier run leaves it on the server:
  // nothing after the second pass drops it.
  orvandel::bench::drop_filler(server);
  struct Measured {
    long long server_tables;
    double ours;
    double reference;
  };
  std::vector<Measured> table;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) orvandel::bench::ensure_filler(server);
    std::vector<double> ours, reference;
    std::size_t tables = 0, columns = 0, details = 0;
    for (int round = 0; round < 7; ++round) {
      ours.push_back(run_ours(server, GEOMETRY_DATABASE, tables, columns, details));
      reference.push_back(run_reference(server, GEOMETRY_DATABASE));
    }
    // The server's tables are counted after the rounds, outside the timed work. Row 0 is the
    // server without the filler and row 1 with it, which the growth line below relies on.
    table.push_back(
        {orvandel::bench::server_tables(server), orvandel::bench::median(ours), orvandel::bench::median(reference)});
  }
  std::printf("%d-table schema with geometry columns, deep fill (median of 7 rounds):\n", GEOMETRY_TABLES);
  std::printf("  %-22s %10s %14s\n", "tables on the server", "ours (s)", "reference (s)");
  for (const auto& row : table) std::printf("  %-22lld %10.3f %14.3f\n", row.server_tables, row.ours, row.reference);
  std::printf("catalogue with %lld tables more on the server: ours x%.2f, reference x%.2f\n",
              table[1].server_tables - table[0].server_tables, table[1].ours / table[0].ours,
              table[1].reference / table[0].reference);

  std::vector<double> medians;
  for (const Size& size : SIZES) {
    prepare(server, size);
    std::vector<double> ours, reference;
    std::size_t tables = 0, columns = 0, details = 0;
    // Alternating rounds, so that both see the same server caches.
    for (int round = 0; round < size.rounds; ++round) {
      ours.push_back(run_ours(server, size.database, tables, columns, details));
      reference.push_back(run_reference(server, size.database));
      std::printf("%d tables, round %d: ours %.3f s, reference %.3f s\n", size.tables, round + 1, ours.back(),
                  reference.back());
    }
    std::printf("filled %d tables: %zu columns, %zu indexes and constraints\n", size.tables, columns, details);
    // Each table has six columns, two indexes, a foreign key and the index that serves it.
    if (tables != static_cast<std::size_t>(size.tables) || columns != 6u * size.tables || details != 4u * size.tables) {
      // For 500 tables that means 3000 columns and 2000 indexes and constraints. A mismatch ends
      // the run before the medians, so no ratio is printed for an incomplete fill.
      std::fprintf(stderr, "filled %zu tables; expected %d, %d columns and %d indexes and constraints\n", tables,
                   size.tables, 6 * size.tables, 4 * size.tables);
      return 1;
    }
    const double ours_median = orvandel::bench::median(ours);
    const double reference_median = orvandel::bench::median(reference);
    std::printf("catalogue %d tables: ours %.3f, reference %.3f, ratio %.2f\n", size.tables, ours_median,
                reference_median, ours_median / reference_median);
    medians.push_back(ours_median);
    // The last size is recognised by its address, which works only while the loop variable is a
    // reference; a copy would never match.
    if (&size == &SIZES[std::size(SIZES) - 1]) {
      // The last schema has ten times the tables of the first, so a factor near 10 means the cost
      // grows in line with the size.
      std::printf("%d tables cost %.1f times what %d tables cost\n", size.tables, ours_median / medians.front(),
                  SIZES[0].tables);
      std::printf("catalogue: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
                  ours_median / reference_median);
    }
  }
  return 0;
}
