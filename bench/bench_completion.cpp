// Collects a 5,000-table schema (50,000 columns) into a completion dictionary against
// `mariadb-dump --no-data` of the same schema, then times the proposals for a one-letter and a
// three-letter prefix in that dictionary. The schema is created on the first run and reused.
#include <cstdio>
#include <string>
#include <vector>

#include <glibmm/init.h>
#include <gtk/gtk.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_process.hpp"
#include "bench/support/bench_server.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/database_provider.hpp"
#include "interface/intellisense/my_sql_collector.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using orvandel::bench::BenchAccount;
using namespace orvandel::interface::intellisense;

// Table names run from t0000 to t4999, and run_bench names t4999 literally, so a change here needs
// that name changed too.
constexpr int TABLES = 5000;
constexpr int COLUMNS = 10;
constexpr int ROUNDS = 3;
constexpr const char* DATABASE = "orvandel_bench_completion";

// The server's collection, limited to the bench schema so that it reads what the dump reads.
class SchemaCollector : public MySQLCollector {
public:
  SchemaCollector() : MySQLCollector(nullptr) {}
  std::vector<std::string> collect_databases(DataHost& host, Connection& connection) override {
    // The base collection still runs on the same host and connection; only its returned list is
    // replaced, which narrows what follows to one schema.
    MySQLCollector::collect_databases(host, connection);
    return {DATABASE};
  }
};

void prepare(const BenchAccount& server) {
  auto connection = orvandel::bench::open_connection(server, "", "bench-completion");
  auto count = connection->execute_as_scalar(
      std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") + DATABASE + "'");
  // Only the number of tables decides reuse. A creation that stopped early leaves fewer than 5000,
  // so the next run drops the schema and builds it again; a changed COLUMNS alone does not trigger
  // that.
  if (count && count->to_string() == std::to_string(TABLES)) return;
  std::printf("creating %d tables of %d columns in %s\n", TABLES, COLUMNS, DATABASE);
  connection->execute_no_query(std::string("DROP DATABASE IF EXISTS `") + DATABASE + "`");
  connection->execute_no_query(std::string("CREATE DATABASE `") + DATABASE + "` CHARACTER SET utf8mb4");
  for (int i = 0; i < TABLES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%04d", i);
    std::string sql = std::string("CREATE TABLE `") + DATABASE + "`.`" + name + "` (id INT PRIMARY KEY";
    // Counting starts at 1 because `id` is the first column: 10 columns are `id` and c1 to c9. The
    // table name is part of each column name, as in c1_t0000, so 45,000 distinct names start with
    // "c" and 5,000 of them with "c1_", the two prefixes timed later.
    for (int c = 1; c < COLUMNS; ++c) sql += ", c" + std::to_string(c) + "_" + name + " VARCHAR(40) COMMENT 'col'";
    connection->execute_no_query(sql + ") ENGINE=InnoDB");
  }
}

double run_ours(const BenchAccount& server, std::shared_ptr<DataHost>& host) {
  auto connection = orvandel::bench::open_connection(server, DATABASE, "bench-completion");
  // Each round fills a new host, so no round starts with an earlier one's entries. The caller's
  // pointer keeps the last one for the checks and the proposals.
  host = DataHost::create(DATABASE);
  // The clock starts after the connection is open and the host exists, so only the collection is
  // measured.
  const double start = orvandel::bench::now_seconds();
  SchemaCollector().collect(*host, *connection);
  const double elapsed = orvandel::bench::now_seconds() - start;
  connection->close();
  return elapsed;
}

double run_reference(const BenchAccount& server) {
  auto command = orvandel::bench::reference_command(server, "mariadb-dump");
  command.insert(command.end(), {"--no-data", DATABASE});
  return orvandel::bench::run_reference(server, command);
}

// Seconds to compute the proposals of one population for `word`, the best of a few runs.
double proposals(const DataHost& host, const std::string& word, std::size_t& count) {
  DatabaseProvider provider;
  // Higher than any real run, so the first pass always replaces it.
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const double start = orvandel::bench::now_seconds();
    auto members = DatabaseProvider::lookup(host, word);
    provider.fill(members);
    best = std::min(best, orvandel::bench::now_seconds() - start);
    // Read after the clock stops, so counting costs the result nothing; the last pass's count is
    // what the caller gets.
    count = g_list_model_get_n_items(G_LIST_MODEL(provider.get_store()));
  }
  return best;
}

int run_bench() {
  Glib::init();
  const BenchAccount server = orvandel::bench::bench_account();
  prepare(server);
  std::vector<double> ours, reference;
  std::shared_ptr<DataHost> host;
  for (int round = 0; round < ROUNDS; ++round) {
    // The two sides alternate, so a slow spell on the machine is less likely to fall on one of
    // them alone.
    ours.push_back(run_ours(server, host));
    reference.push_back(run_reference(server));
    std::printf("round %d: ours %.3f s, reference %.3f s\n", round + 1, ours.back(), reference.back());
  }
  std::printf("dictionary: %zu entries\n", host->size());
  // The dictionary must hold what the schema has: every table, and every column of a table.
  DataHost::Members members;
  const std::size_t tables = host->get_members_by_schema(members, DATABASE, "t", 1000000);
  // Emptied so that the column query does not start with the tables found above.
  members.clear();
  const std::size_t columns = host->get_members_by_table(members, "t4999", "", 1000000);
  std::printf("dictionary: %zu tables of %s, %zu columns of t4999\n", tables, DATABASE, columns);
  // A dictionary with missing entries would make the collection look faster than it is, so a wrong
  // count ends the run before any proposal time or ratio is printed.
  if (tables != static_cast<std::size_t>(TABLES) || columns != static_cast<std::size_t>(COLUMNS)) {
    std::fprintf(stderr, "expected %d tables and %d columns\n", TABLES, COLUMNS);
    return 1;
  }
  std::size_t count = 0;
  const double one = proposals(*host, "c", count);
  std::printf("proposals for \"c\": %zu in %.3f ms\n", count, one * 1000);
  const double three = proposals(*host, "c1_", count);
  std::printf("proposals for \"c1_\": %zu in %.3f ms\n", count, three * 1000);
  const double ours_median = orvandel::bench::median(ours);
  const double reference_median = orvandel::bench::median(reference);
  // A ratio below 1 means the collection was faster: 1.5 s against 2.0 s prints 0.75.
  std::printf("completion: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, reference_median,
              ours_median / reference_median);
  return 0;
}

}  // namespace

int main() { return orvandel::bench::run_main(run_bench); }
