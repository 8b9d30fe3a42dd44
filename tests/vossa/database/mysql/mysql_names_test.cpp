#include "vossa/supports/database/mysql/mysql_names.hpp"

#include <string>

#include <gtest/gtest.h>

namespace mysql_names_test {
namespace {

using orvandel::vossa::supports::database::mysql::MySQLNames;
using NameDialect = MySQLNames::Dialect;

TEST(MySQLNames, NamesAreQuotedOnlyWhereTheServerWouldReadThemOtherwise) {
  struct Case {
    std::string name;
    NameDialect dialect;
    std::string written;
  };
  const Case cases[] = {
      {"airport", NameDialect::MARIADB, "airport"},
      // The server folds or keeps case alike, quoted or not.
      {"AirPort", NameDialect::MARIADB, "AirPort"},
      {"from", NameDialect::MARIADB, "`from`"},
      {"From", NameDialect::MYSQL, "`From`"},
      {"from_old", NameDialect::MARIADB, "from_old"},
      // Words read as values, not names.
      {"current_date", NameDialect::MARIADB, "`current_date`"},
      {"null", NameDialect::MARIADB, "`null`"},
      {"value", NameDialect::MARIADB, "`value`"},
      // Reserved by one server and not the other; a server not known yet takes both.
      {"rank", NameDialect::MARIADB, "rank"},
      {"rank", NameDialect::MYSQL, "`rank`"},
      {"rank", NameDialect::ANY, "`rank`"},
      {"returning", NameDialect::MYSQL, "returning"},
      {"returning", NameDialect::MARIADB, "`returning`"},
      // Character set introducers, which want a string after them.
      {"_binary", NameDialect::MARIADB, "`_binary`"},
      {"_Latin1", NameDialect::MYSQL, "`_Latin1`"},
      {"_utf8", NameDialect::ANY, "`_utf8`"},
      {"_gb18030", NameDialect::MYSQL, "`_gb18030`"},
      {"_gb18030", NameDialect::MARIADB, "_gb18030"},
      {"_binaries", NameDialect::MARIADB, "_binaries"},
      {"_", NameDialect::MARIADB, "_"},
      // Characters and forms the lexer reads otherwise.
      {"airport reachable", NameDialect::MARIADB, "`airport reachable`"},
      {"a-b", NameDialect::MARIADB, "`a-b`"},
      {"x`y", NameDialect::MARIADB, "`x``y`"},
      {"", NameDialect::MARIADB, "``"},
      {"123", NameDialect::MARIADB, "`123`"},
      {"1e5", NameDialect::MARIADB, "`1e5`"},
      {"0x1F", NameDialect::MARIADB, "`0x1F`"},
      {"2019_flights", NameDialect::MARIADB, "2019_flights"},
      {"$cost", NameDialect::MARIADB, "`$cost`"},
      {"cost$", NameDialect::MARIADB, "cost$"},
      {"Flughäfen", NameDialect::MARIADB, "Flughäfen"},
      {"plane\xF0\x9F\x9B\xA9", NameDialect::MARIADB, "`plane\xF0\x9F\x9B\xA9`"},
  };
  for (const auto& c : cases) EXPECT_EQ(MySQLNames::written(c.name, c.dialect), c.written) << c.name;
}

}  // namespace
}  // namespace mysql_names_test
