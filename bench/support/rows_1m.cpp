/*
 * Builds the million-row benchmark table inside the server with a single INSERT ... SELECT, so no
 * row data crosses the connection. The table's comment carries a content version, and that
 * together with the row count decides whether an existing table is reused or dropped and rebuilt.
 * Every column is computed from the key, so each build gives the same rows.
 */
#include "bench/support/rows_1m.hpp"

#include <iostream>

#include "bench/support/bench_server.hpp"

namespace orvandel::bench {

namespace {

// Changing the content changes this comment, which makes the next run build the table again.
constexpr const char* content_version = "orvandel bench rows v1";

// A derived table of ten rows, 0 to 9, in a column d. It carries no alias, so each use has to add
// its own.
std::string digits_table() {
  std::string digits = "(SELECT 0 AS d";
  for (int i = 1; i <= 9; ++i) digits += " UNION ALL SELECT " + std::to_string(i);
  return digits + ")";
}

}  // namespace

void ensure_rows_1m(providers::contracts::IProvider& provider) {
  const std::string table = std::string("`") + rows_1m_database + "`.`" + rows_1m_table + "`";
  auto present =
      provider.execute_model(std::string("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") +
                             rows_1m_database + "' AND TABLE_NAME = '" + rows_1m_table + "'");
  // The comment is compared first, so the count never runs against a missing table. It is set at
  // CREATE, before any row exists, so the count is what catches an insert that did not finish.
  if (present->get_n_rows() == 1 && present->get_text_at(0, 0) == content_version &&
      provider.execute_scalar("SELECT COUNT(*) FROM " + table)->to_string() == std::to_string(rows_1m_count))
    return;

  std::cout << "creating " << table << " (" << rows_1m_count << " rows, once)..." << std::flush;
  double start = now_seconds();
  provider.execute_affect(std::string("CREATE DATABASE IF NOT EXISTS `") + rows_1m_database + "`");
  provider.execute_affect("DROP TABLE IF EXISTS " + table);
  provider.execute_affect("CREATE TABLE " + table +
                          " (id INT NOT NULL PRIMARY KEY, name VARCHAR(32) NOT NULL, amount DECIMAL(12,2) NOT NULL,"
                          " created DATETIME NOT NULL, note TEXT NOT NULL)"
                          " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='" +
                          std::string(content_version) + "'");
  // n runs from 1 to 1,000,000: six digit tables crossed.
  std::string n = "1 + a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d + 100000 * g.d";
  // Joined without a condition, the six tables give 10^6 combinations, each a different n: a.d =
  // 3, b.d = 2 and the rest 0 give 1 + 3 + 20 = 24.
  std::string from = " FROM " + digits_table() + " a, " + digits_table() + " b, " + digits_table() + " c, " +
                     digits_table() + " e, " + digits_table() + " f, " + digits_table() + " g";
  // For n = 24: name item-24, amount 190056 / 100 = 1900.56, created 888 seconds in at 00:14:48,
  // note 20 + 24 = 44 characters. The longest note is 100, within the 128 that four MD5 texts
  // give.
  provider.execute_affect("INSERT INTO " + table +
                          " SELECT n, CONCAT('item-', n), ROUND((n * 7919) % 10000000 / 100, 2),"
                          " TIMESTAMP '2020-01-01 00:00:00' + INTERVAL (n * 37) SECOND,"
                          " SUBSTRING(REPEAT(MD5(n), 4), 1, 20 + n % 81)"
                          " FROM (SELECT " +
                          n + " AS n" + from + ") numbers");
  std::cout << " " << now_seconds() - start << " s\n";
}

}  // namespace orvandel::bench
