#include "vossa/supports/database/mysql/mysql_names.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/server_fixture.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace mysql_names_server_test {
namespace {

using orvandel::vossa::supports::database::SqlText;
using orvandel::vossa::supports::database::mysql::MySQLNames;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

class MySQLNamesServer : public orvandel::tests::ServerTest {
protected:
  // Runs `statement` with the names as written, in the server's default mode and with ANSI_QUOTES.
  void expect_reads(const std::string& statement, const std::string& expected) {
    for (const char* mode : {"SET SESSION sql_mode = DEFAULT", "SET SESSION sql_mode = 'ANSI_QUOTES'"}) {
      auto result = orvandel::tests::run_client(account(), database(), std::string(mode) + "; " + statement);
      EXPECT_TRUE(result.ok) << mode << ": " << statement << "\n" << result.error;
      EXPECT_EQ(result.output, expected) << mode << ": " << statement;
    }
  }
};

// The server is the judge: a name written as completion writes it reads back as that column, in a
// select list, WHERE and ORDER BY, whatever its form, in both quoting modes.
TEST_F(MySQLNamesServer, WrittenNamesReadBackAsThemselves) {
  const std::vector<std::string> names = {"from",     "to",         "current_date", "value",        "airport reachable",
                                          "x`y",      "123",        "1e5",          "0x1F",         "Flughäfen",
                                          "$cost",    "AirportMix", "rank",         "2019_flights", "_binary",
                                          "_utf8mb4", "_latin1",    "_utf8",        "_filename",    "_gb18030"};
  std::string columns;
  std::string values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    columns += (i ? ", " : "") + SqlText::quote_identifier(names[i]) + " INT";
    values += (i ? ", " : "") + std::to_string(i + 1);
  }
  sql("CREATE TABLE `air port` (" + columns + "); INSERT INTO `air port` VALUES (" + values + ")");
  const auto dialect = MySQLNames::Dialect::MARIADB;
  const std::string table = MySQLNames::written("air port", dialect);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = MySQLNames::written(names[i], dialect);
    expect_reads(
        "SELECT " + name + " FROM " + table + " WHERE " + name + " = " + std::to_string(i + 1) + " ORDER BY " + name,
        std::to_string(i + 1) + "\n");
  }
}

// Every keyword the server lists that is left bare reads as a name: in a select list, WHERE, ORDER BY
// and INSERT's column list, each column giving back its own value.
TEST_F(MySQLNamesServer, KeywordsLeftBareReadAsNames) {
  const auto words = lines_of(sql("SELECT WORD FROM information_schema.KEYWORDS ORDER BY WORD"));
  ASSERT_GT(words.size(), 100u);
  std::vector<std::string> bare;
  for (const auto& word : words) {
    const bool plain = word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
    if (plain && !MySQLNames::needs_quotes(word, MySQLNames::Dialect::MARIADB)) bare.push_back(word);
  }
  ASSERT_GT(bare.size(), 100u);
  std::string columns, list, values, where, expected;
  for (std::size_t i = 0; i < bare.size(); ++i) {
    const std::string sep = i ? ", " : "";
    columns += sep + SqlText::quote_identifier(bare[i]) + " INT";
    list += sep + bare[i];
    values += sep + std::to_string(i + 1);
    where += std::string(i ? " AND " : "") + bare[i] + " = " + std::to_string(i + 1);
    expected += (i ? "\t" : "") + std::to_string(i + 1);
  }
  sql("CREATE TABLE words (" + columns + ")");
  sql("INSERT INTO words (" + list + ") VALUES (" + values + ")");
  EXPECT_EQ(sql("SELECT " + list + " FROM words WHERE " + where + " ORDER BY " + list), expected + "\n");
}

}  // namespace
}  // namespace mysql_names_server_test
