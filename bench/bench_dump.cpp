// SQL dump of a database of 10 tables with 1,000,000 rows in all, two of them with a geometry
// column, on a server that holds 5,000 tables more in another schema (work that grows with the
// server's catalogue shows): the dumper's worker writing the file against
// `mariadb-dump --single-transaction --quick` of the same database, in the same run.
// Our file is then loaded with the `mariadb` client into an empty database and every table's
// CHECKSUM compared with the source's. Before that the same for a database of 5,000 tables of 20
// rows each, where what a dump pays per table shows:
//   dump-many: ours <seconds>, reference <seconds>, ratio <ours/reference>
//   dump: ours <seconds>, reference <seconds>, ratio <ours/reference>
// With the argument "many" only the database of many tables is dumped.

#include <clocale>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <giomm/file.h>
#include <giomm/init.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/filler_tables.hpp"
#include "interface/dumper/thread_run_host.hpp"
#include "marnel/meta/meta_database.hpp"
#include "qandro/supports/mysql_provider.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using namespace orvandel;

constexpr const char* source_database = "orvandel_bench_dump";
constexpr const char* copy_database = "orvandel_bench_dump_copy";
constexpr int table_count = 10;
constexpr int rows_per_table = 100000;
constexpr int geometry_tables = 2;
constexpr const char* many_database = "orvandel_bench_dump_many";
constexpr const char* many_copy_database = "orvandel_bench_dump_many_copy";
constexpr int many_tables = 5000;
constexpr int many_rows = 20;

// User and system CPU seconds of this process (RUSAGE_SELF) or of its waited-for children.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long long file_bytes(const std::string& path) {
  GStatBuf info;
  return g_stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The statements go in through a file: a list of thousands of tables is past what one argument holds.
std::string client_output(const bench::BenchAccount& account, const std::string& sql) {
  auto command = bench::reference_command(account, "mariadb");
  command.insert(command.end(), {"--batch", "--skip-column-names"});
  // Named by the process: other benches may run beside this one.
  const std::string name = Glib::build_filename(g_get_tmp_dir(), "orvandel-bench-client-" + std::to_string(getpid()));
  const std::string in = name + ".in";
  const std::string out = name + ".out";
  Glib::file_set_contents(in, sql);
  bench::run_reference(account, command, out, in);
  g_remove(in.c_str());
  gchar* text = nullptr;
  g_file_get_contents(out.c_str(), &text, nullptr, nullptr);
  std::string result = text ? text : "";
  g_free(text);
  g_remove(out.c_str());
  return result;
}

// The tables, made once: keys, texts with quotes and line breaks, decimals, dates, NULLs and bytes.
void ensure_database(const bench::BenchAccount& account) {
  const std::string count = client_output(
      account, std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") + source_database +
                   "'; SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + source_database +
                   "' AND DATA_TYPE = 'point'");
  if (count == std::to_string(table_count) + "\n" + std::to_string(geometry_tables) + "\n") return;
  std::string sql = std::string("DROP DATABASE IF EXISTS ") + source_database + "; CREATE DATABASE " + source_database +
                    " CHARACTER SET utf8mb4; USE " + source_database + ";";
  for (int t = 0; t < table_count; ++t) {
    const std::string name = "t" + std::to_string(t);
    // The first tables hold a place each, one in a spatial reference system and one without.
    const bool spot = t < geometry_tables;
    sql += "CREATE TABLE " + name +
           " (id INT PRIMARY KEY, `order` INT, label VARCHAR(60), amount DECIMAL(12,2), made DATETIME, "
           "note TEXT NULL, data VARBINARY(16) NULL" +
           (spot ? std::string(", spot POINT") + (t == 0 ? " REF_SYSTEM_ID=4326" : "") + " NULL" : std::string()) +
           ");"
           "INSERT INTO " +
           name +
           " SELECT seq, seq % 97, CONCAT('row ''', seq, '''\\n', REPEAT('x', seq % 20)), seq * 1.5, "
           "'2024-01-01' + INTERVAL seq MINUTE, IF(seq % 5 = 0, NULL, CONCAT('note ', seq)), "
           "IF(seq % 3 = 0, NULL, UNHEX(LPAD(HEX(seq), 8, '0')))" +
           (spot ? std::string(", IF(seq % 4 = 0, NULL, ST_GeomFromText(CONCAT('POINT(', seq % 180, ' ', seq % 90, "
                               "')'), ") +
                       (t == 0 ? "4326" : "0") + "))"
                 : std::string()) +
           " FROM seq_1_to_" + std::to_string(rows_per_table) + ";";
  }
  auto command = bench::reference_command(account, "mariadb");
  command.insert(command.end(), {"-e", sql});
  bench::run_reference(account, command);
}

double run_ours(const bench::BenchAccount& account, const std::string& file, const std::string& database) {
  auto connection = bench::open_connection(account, database, "4d2f0a61-93b7-4c85-a1e2-6b0f3c9d7e25");
  auto progress = vossa::contracts::ThreadProgress::create();
  auto lock = std::make_shared<std::recursive_mutex>();
  interface::dumper::ThreadRunHost::Objects objects = {model::meta::MetaDatabase::create_with_name(database)};
  auto host = interface::dumper::ThreadRunHost::create(progress, lock, connection, objects, "MySQL",
                                                       Gio::File::create_for_path(file), "");
  const double start = bench::now_seconds();
  host->thread_func();
  const double took = bench::now_seconds() - start;
  connection->close();
  if (progress->error != 0 || !progress->finished) {
    std::fprintf(stderr, "the dump failed:\n");
    for (const auto& line : progress->messages) std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(1);
  }
  return took;
}

std::string checksums(const bench::BenchAccount& account, const std::string& database, int count, const char* prefix) {
  std::string tables;
  for (int t = 0; t < count; ++t) tables += (t ? ", " : "") + database + "." + prefix + std::to_string(t);
  std::string out = client_output(account, "CHECKSUM TABLE " + tables);
  // Only the sums: the names differ by database.
  std::string sums;
  for (std::size_t at = 0; (at = out.find('\t', at)) != std::string::npos; ++at)
    sums += out.substr(at + 1, out.find('\n', at) - at - 1) + " ";
  return sums;
}

// The database of many small tables, made once: InnoDB, as a dump's snapshot reads them.
void ensure_many(const bench::BenchAccount& account, const std::string& folder) {
  // The last table is made last: with every table there, its rows tell whether the making ended.
  const std::string tables =
      client_output(account, std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") +
                                 many_database + "'");
  if (tables == std::to_string(many_tables) + "\n" &&
      client_output(account, std::string("SELECT COUNT(*) FROM ") + many_database + ".m" +
                                 std::to_string(many_tables - 1)) == std::to_string(many_rows) + "\n")
    return;
  const double start = bench::now_seconds();
  std::string sql = std::string("DROP DATABASE IF EXISTS ") + many_database + "; CREATE DATABASE " + many_database +
                    " CHARACTER SET utf8mb4; USE " + many_database + ";\n";
  for (int t = 0; t < many_tables; ++t) {
    const std::string name = "m" + std::to_string(t);
    sql += "CREATE TABLE " + name +
           " (id INT PRIMARY KEY, label VARCHAR(40), amount DECIMAL(10,2), made DATETIME NULL, note TEXT NULL);\n"
           "INSERT INTO " +
           name +
           " SELECT seq, CONCAT('row ''', seq, ''''), seq * 1.25, '2024-01-01' + INTERVAL seq HOUR, "
           "IF(seq % 3 = 0, NULL, REPEAT('n', seq)) FROM seq_1_to_" +
           std::to_string(many_rows) + ";\n";
  }
  const std::string file = Glib::build_filename(folder, "many.sql");
  Glib::file_set_contents(file, sql);
  bench::run_reference_client(account, {}, {}, file);
  g_remove(file.c_str());
  std::printf("made %d tables of %d rows in %s in %.1f s\n", many_tables, many_rows, many_database,
              bench::now_seconds() - start);
}

// The median seconds of `runs` dumps of `database`, ours and the reference's, each printed with the
// CPU its side spent (the client's share beside the server's); our last file stays in `ours_file`.
std::pair<double, double> compare_runs(const bench::BenchAccount& account, const std::string& database,
                                       const std::string& ours_file, const std::string& reference_file, int runs) {
  auto reference = bench::reference_command(account, "mariadb-dump");
  reference.insert(reference.end(), {"--single-transaction", "--quick", database});
  bench::run_reference(account, reference, reference_file);  // warms the server's buffer pool
  std::vector<double> ours, theirs;
  for (int run = 0; run < runs; ++run) {
    // Each side writes a file that is not there yet: the reference's output is opened without
    // truncation (written over in place), and ours would pay for replacing the last run's file
    // safely (flushed to disk before the rename), which neither needs to measure the dump.
    g_remove(reference_file.c_str());
    g_remove(ours_file.c_str());
    const double their_cpu = cpu_seconds(RUSAGE_CHILDREN);
    theirs.push_back(bench::run_reference(account, reference, reference_file));
    const double our_cpu = cpu_seconds(RUSAGE_SELF);
    ours.push_back(run_ours(account, ours_file, database));
    std::printf("run %d: ours %.3f s (cpu %.3f s, %lld bytes), reference %.3f s (cpu %.3f s, %lld bytes)\n", run + 1,
                ours.back(), cpu_seconds(RUSAGE_SELF) - our_cpu, file_bytes(ours_file), theirs.back(),
                cpu_seconds(RUSAGE_CHILDREN) - their_cpu, file_bytes(reference_file));
  }
  return {bench::median(ours), bench::median(theirs)};
}

// Loads `file` with the `mariadb` client into an empty `copy` and compares the checksums of its `count`
// tables named `prefix` and a number with the source's; the copy stays for a look when they differ.
bool restored_equal(const bench::BenchAccount& account, const std::string& file, const std::string& database,
                    const std::string& copy, int count, const char* prefix) {
  client_output(account, "DROP DATABASE IF EXISTS " + copy + "; CREATE DATABASE " + copy + " CHARACTER SET utf8mb4");
  auto load = bench::reference_command(account, "mariadb");
  load.insert(load.end(), {copy, "-e", "source " + file});
  bench::run_reference(account, load);
  const std::string source_sums = checksums(account, database, count, prefix);
  const std::string copy_sums = checksums(account, copy, count, prefix);
  if (source_sums != copy_sums) {
    std::fprintf(stderr, "%s: the restored checksums differ from the source's (%s): %s against %s\n", database.c_str(),
                 copy.c_str(), copy_sums.c_str(), source_sums.c_str());
    return false;
  }
  client_output(account, "DROP DATABASE IF EXISTS " + copy);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // Each run's line shows as it ends.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto account = bench::bench_account();
  const std::string folder = bench::make_bench_folder("dump");
  Gio::init();
  const bool only_many = argc > 1 && std::string(argv[1]) == "many";
  try {
    bench::ensure_filler(account);
    ensure_many(account, folder);
    if (!only_many) ensure_database(account);
    std::printf("the server holds %lld tables\n", bench::server_tables(account));
    const std::string ours_file = Glib::build_filename(folder, "ours.sql");
    const std::string reference_file = Glib::build_filename(folder, "reference.sql");

    const auto [many_ours, many_theirs] = compare_runs(account, many_database, ours_file, reference_file, 3);
    if (!restored_equal(account, ours_file, many_database, many_copy_database, many_tables, "m")) {
      bench::remove_folder(folder);
      return 1;
    }
    std::printf("restored checksums of %d tables equal the source's\n", many_tables);
    std::printf("dump-many: ours %.3f, reference %.3f, ratio %.2f\n", many_ours, many_theirs, many_ours / many_theirs);
    if (!only_many) {
      const auto [ours_median, theirs_median] = compare_runs(account, source_database, ours_file, reference_file, 3);
      if (!restored_equal(account, ours_file, source_database, copy_database, table_count, "t")) {
        bench::remove_folder(folder);
        return 1;
      }
      std::printf("restored checksums equal the source's\n");
      std::printf("dump: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, theirs_median,
                  ours_median / theirs_median);
    }
    bench::remove_folder(folder);
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "dump: %s\n", error.what());
    bench::remove_folder(folder);
    return 1;
  }
  return 0;
}
