// Reads the whole structure of a 500-table and of a 5,000-table schema into meta objects (a deep,
// detailed fill of the database, as the dump and the transfer do) against `mariadb-dump --no-data`
// of the same schema. The schemas are created on the first run and reused.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <glibmm/init.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_server.hpp"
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
  int tables;
  const char* database;
  int rounds;
};
constexpr Size SIZES[] = {{500, "orvandel_bench_catalogue", 5}, {5000, "orvandel_bench_catalogue_5k", 3}};

std::shared_ptr<MySQLConnection> open(const BenchAccount& server, const std::string& database) {
  return orvandel::bench::open_connection(server, database, "bench-catalogue");
}

std::string table_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%03d", i);
  return name;
}

// Creates the schema unless a complete one is there from an earlier run.
void prepare(const BenchAccount& server, const Size& size) {
  const std::string database = size.database;
  auto connection = open(server, "");
  auto count = connection->execute_as_scalar(std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                         "TABLE_SCHEMA = '") +
                                             database + "'");
  if (count && count->to_string() == std::to_string(size.tables)) return;
  std::printf("creating %d tables in %s\n", size.tables, size.database);
  connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + database + "`");
  connection->execute_no_query(std::string("CREATE DATABASE `") + database + "` CHARACTER SET utf8mb4");
  for (int i = 0; i < size.tables; ++i) {
    const std::string name = table_name(i);
    const std::string previous = table_name(i == 0 ? 0 : i - 1);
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

double run_ours(const BenchAccount& server, const char* name, std::size_t& tables, std::size_t& columns,
                std::size_t& details) {
  auto connection = open(server, name);
  auto adapter = connection->adapter();
  const double start = orvandel::bench::now_seconds();
  auto database = MetaDatabase::create_with_name(name);
  adapter->fill_meta_object(*database, true, true);
  const double elapsed = orvandel::bench::now_seconds() - start;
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
      std::fprintf(stderr, "filled %zu tables; expected %d, %d columns and %d indexes and constraints\n", tables,
                   size.tables, 6 * size.tables, 4 * size.tables);
      return 1;
    }
    const double ours_median = orvandel::bench::median(ours);
    const double reference_median = orvandel::bench::median(reference);
    std::printf("catalogue %d tables: ours %.3f, reference %.3f, ratio %.2f\n", size.tables, ours_median,
                reference_median, ours_median / reference_median);
    medians.push_back(ours_median);
    if (&size == &SIZES[std::size(SIZES) - 1]) {
      std::printf("%d tables cost %.1f times what %d tables cost\n", size.tables, ours_median / medians.front(),
                  SIZES[0].tables);
      std::printf("catalogue: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
                  ours_median / reference_median);
    }
  }
  return 0;
}
