// A row without a key is found by its bytes in its column's own character set: the row meant, and
// never one its collation holds equal or one whose bytes only read alike through another character
// set. The server, through the `mariadb` client, is the judge.
#include "vossa/supports/database/row_match.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/server_fixture.hpp"

namespace orvandel::vossa::supports::database::row_match_server_test {
namespace {

using model::data::DataType;
using RowMatchServer = tests::ServerTest;

TEST_F(RowMatchServer, TheRowMeantIsFoundByItsBytesInItsOwnCharacterSet) {
  const struct Case {
    const char* charset;
    // Each row's bytes in the column's character set, in the order the scan meets them.
    std::vector<std::string> rows;
    // The literal that stands for one row's value: the text the program holds (utf8mb4), or the
    // bytes of a session that reads the column's own character set.
    std::string literal;
    std::size_t meant;
  } cases[] = {
      // 0x81AD is an sjis character without a Unicode one: through utf8mb4 both read "a?b".
      {"sjis", {"6181AD62", "613F62"}, "_sjis X'6181AD62'", 0},
      {"sjis", {"6181AD62", "613F62"}, "'a?b'", 1},
      // dec8 holds 0xD0 and 0xF0 equal, and neither has a Unicode character.
      {"dec8", {"F0", "D0"}, "_dec8 X'D0'", 1},
      // Swedish holds y and ü equal; the program's utf8mb4 'ü' is 0xFC in latin1.
      {"latin1", {"79", "FC"}, "'\xC3\xBC'", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.literal);
    std::string rows;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      rows += std::string(i ? ", " : "") + "(_" + c.charset + " X'" + c.rows[i] + "', " + std::to_string(i) + ")";
    sql(std::string("DROP TABLE IF EXISTS t; CREATE TABLE t (c VARCHAR(10) CHARACTER SET ") + c.charset +
        ", n INT); INSERT INTO t VALUES " + rows);
    const std::string update =
        "UPDATE t SET n = 9 WHERE " + RowMatch::condition("`c`", DataType::STRING, c.literal) + " LIMIT 1";
    auto run = tests::run_client(account(), database(), "SET NAMES utf8mb4; " + update + "; SELECT ROW_COUNT()");
    ASSERT_TRUE(run.ok) << run.error << "\n" << update;
    EXPECT_EQ(run.output, "1\n") << update;
    EXPECT_EQ(sql("SELECT HEX(c) FROM t WHERE n = 9"), c.rows[c.meant] + "\n") << update;
  }
}

}  // namespace
}  // namespace orvandel::vossa::supports::database::row_match_server_test
