/*
 * Pads a server with empty tables in a schema of their own, and counts or removes them. Counts go
 * through a short-lived connection per query, while the bulk creation and the drop are handed to
 * the reference client. A count in the catalogue decides whether anything has to be made, so a
 * repeated call costs one query.
 */
#include "bench/support/filler_tables.hpp"

#include <cstdio>
#include <cstdlib>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::bench {

namespace {

// A query that gives no value counts as 0, which ensure_filler takes as "not there".
long long scalar(const BenchAccount& account, const std::string& sql) {
  auto connection = open_connection(account, "", "bench-filler");
  auto value = connection->execute_as_scalar(sql);
  connection->close();
  return value ? std::atoll(value->to_string().c_str()) : 0;
}

}  // namespace

// Only the number of tables is checked, not their definitions: a run that stopped at 4,999 is
// dropped and made again from nothing.
void ensure_filler(const BenchAccount& account) {
  if (scalar(account, std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") +
                          FILLER_SCHEMA + "'") == FILLER_TABLES)
    return;
  const double start = now_seconds();
  // The drop comes first because the CREATE TABLE statements have no IF NOT EXISTS and would fail
  // on tables left from a partial run.
  std::string sql = std::string("DROP DATABASE IF EXISTS `") + FILLER_SCHEMA + "`; CREATE DATABASE `" + FILLER_SCHEMA +
                    "`; USE `" + FILLER_SCHEMA + "`;\n";
  // MyISAM: made and dropped without a flush to disk per table, and opened by a catalogue scan as
  // any table is.
  for (int i = 0; i < FILLER_TABLES; ++i)
    sql += "CREATE TABLE f" + std::to_string(i) +
           " (id INT PRIMARY KEY, code VARCHAR(20), amount DECIMAL(10,2), made DATETIME) ENGINE=MyISAM;\n";
  const std::string file = Glib::build_filename(g_get_tmp_dir(), "orvandel-bench-filler.sql");
  Glib::file_set_contents(file, sql);
  run_reference_client(account, {}, {}, file);
  g_remove(file.c_str());
  std::printf("made %d tables in %s in %.1f s\n", FILLER_TABLES, FILLER_SCHEMA, now_seconds() - start);
}

void drop_filler(const BenchAccount& account) {
  const double start = now_seconds();
  run_reference_client(account, {"-e", std::string("DROP DATABASE IF EXISTS `") + FILLER_SCHEMA + "`"});
  std::printf("dropped %s in %.1f s\n", FILLER_SCHEMA, now_seconds() - start);
}

// The catalogue lists views too, and only what the account may see.
long long server_tables(const BenchAccount& account) {
  return scalar(account, "SELECT COUNT(*) FROM information_schema.TABLES");
}

}  // namespace orvandel::bench
