// Comparing the structure of two 2,000-table databases that differ in 50 tables, as the structure
// synchronisation wizard does until its comparison page is filled, against reading both catalogues
// alone (the same deep fill of each schema) in the same run.
//   compare: ours <ms>, reference <ms>, ratio <ours/reference>
// The databases are created on the first run and reused.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/init.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/storages/Transform/schema_rows.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/transform/structure_synchronizer.hpp"

namespace {

using namespace orvandel;

constexpr const char* source_database = "orvandel_bench_compare_s";
constexpr const char* target_database = "orvandel_bench_compare_t";
constexpr int tables = 2000;
constexpr int differing = 50;
constexpr int rounds = 5;

std::shared_ptr<vossa::supports::database::mysql::MySQLConnection> open(const bench::BenchAccount& account,
                                                                        const std::string& database) {
  return bench::open_connection(account, database, "bench-compare");
}

std::string table_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "t%04d", i);
  return name;
}

// Every 40th table of the target differs: a column more, an index fewer and another comment.
void prepare(const bench::BenchAccount& account) {
  auto connection = open(account, "");
  bool ready = true;
  for (const char* database : {source_database, target_database}) {
    auto count = connection->execute_as_scalar(
        std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") + database + "'");
    ready = ready && count && count->to_string() == std::to_string(tables);
  }
  if (ready) return;
  std::printf("creating %d tables in %s and %s\n", tables, source_database, target_database);
  for (const char* database : {source_database, target_database}) {
    const bool target = std::string(database) == target_database;
    connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + database + "`");
    connection->execute_no_query(std::string("CREATE DATABASE `") + database + "` CHARACTER SET utf8mb4");
    for (int i = 0; i < tables; ++i) {
      const bool differs = target && i % (tables / differing) == 0;
      connection->execute_no_query("CREATE TABLE `" + std::string(database) + "`.`" + table_name(i) +
                                   "` (\n"
                                   "  `id` INT NOT NULL AUTO_INCREMENT,\n"
                                   "  `code` VARCHAR(40) NOT NULL,\n"
                                   "  `amount` DECIMAL(12,2) NOT NULL DEFAULT 0.00,\n"
                                   "  `created` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,\n" +
                                   std::string(differs ? "  `extra` INT NULL,\n" : "") +
                                   "  PRIMARY KEY (`id`),\n"
                                   "  UNIQUE KEY `uq_code` (`code`)" +
                                   std::string(differs ? "" : ",\n  KEY `ix_created` (`created`)") +
                                   "\n) ENGINE=InnoDB COMMENT='" + (differs ? "changed" : "table") + "'");
    }
  }
}

vossa::transform::TransformOptions options() {
  return {{"OPTION|SOURCE|DATABASE", source_database}, {"OPTION|TARGET|DATABASE", target_database}};
}

// The wizard's road: the synchroniser's comparison, then the rows of the comparison page.
double run_ours(const bench::BenchAccount& account, std::size_t& rows, std::size_t& updates) {
  auto source = open(account, source_database);
  auto target = open(account, target_database);
  const double start = bench::now_seconds();
  auto synchronizer =
      vossa::transform::StructureSynchronizer::create(std::make_shared<vossa::transform::TransformOptions>(options()));
  synchronizer->set_server_source(source);
  synchronizer->set_server_target(target);
  // As the wizard: initialized on leaving its target page, compared on the next.
  synchronizer->initialize();
  synchronizer->preview();
  using interface::storages::transform::SchemaRows;
  const auto list = SchemaRows::build(synchronizer->differences(), SchemaRows::ALL);
  const double elapsed = bench::now_seconds() - start;
  rows = list.model->get_n_rows();
  updates = 0;
  for (const auto& difference : list.shown)
    if (difference.state == SchemaRows::UPDATE) ++updates;
  source->close();
  target->close();
  return elapsed;
}

// Both catalogues read alone, as deep as the comparison reads them.
double run_reference(const bench::BenchAccount& account) {
  auto source = open(account, source_database);
  auto target = open(account, target_database);
  const double start = bench::now_seconds();
  for (const auto& [connection, name] : {std::pair{source, source_database}, std::pair{target, target_database}}) {
    auto schema = model::meta::MetaSchema::create_with_names(name, name);
    connection->adapter()->fill_meta_object(*schema, true, true);
  }
  const double elapsed = bench::now_seconds() - start;
  source->close();
  target->close();
  return elapsed;
}

}  // namespace

int main() {
  Glib::init();
  const bench::BenchAccount account = bench::bench_account();
  prepare(account);
  std::vector<double> ours, reference;
  std::size_t rows = 0, updates = 0;
  // Alternating rounds, so that both see the same server caches.
  for (int round = 0; round < rounds; ++round) {
    ours.push_back(run_ours(account, rows, updates));
    reference.push_back(run_reference(account));
    std::printf("round %d: ours %.0f ms, reference %.0f ms\n", round + 1, ours.back() * 1000, reference.back() * 1000);
  }
  if (rows != static_cast<std::size_t>(tables) || updates != static_cast<std::size_t>(differing)) {
    std::fprintf(stderr, "compare: failed: %zu rows with %zu to update; expected %d with %d\n", rows, updates, tables,
                 differing);
    return 1;
  }
  const double ours_median = bench::median(ours) * 1000;
  const double reference_median = bench::median(reference) * 1000;
  std::printf("compare: ours %.0f ms, reference %.0f ms, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  return 0;
}
