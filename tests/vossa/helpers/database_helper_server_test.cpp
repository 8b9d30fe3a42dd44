#include "vossa/helpers/database_helper.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/server_fixture.hpp"

namespace orvandel::vossa::helpers {
namespace {

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> lines(const std::string& output) {
  std::vector<std::string> result;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class DatabaseHelperServer : public tests::ServerTest {};

// Texts that try to leave their literal, in both session modes: the server must read back exactly
// the bytes that went in.
TEST_F(DatabaseHelperServer, StringLiteralsReadBackByteForByte) {
  const std::vector<std::string> texts = {
      "plain", "it's", "'", "''", "\\", "\\'", "a\\b", "say \"hi\"", "cr\rlf\n", "ctrl-z\x1a", "żółw ✓",
      "x'; DROP TABLE t; -- ", "\\'; SELECT 1; -- ", std::string("nul\0end", 7),
  };
  for (bool no_backslash_escapes : {false, true}) {
    SCOPED_TRACE(no_backslash_escapes ? "NO_BACKSLASH_ESCAPES" : "default mode");
    std::string statements = no_backslash_escapes ? "SET SESSION sql_mode='NO_BACKSLASH_ESCAPES';\n" : "";
    std::vector<std::string> expected;
    for (const auto& text : texts) {
      // A bare NUL cannot travel in the client's command line.
      if (no_backslash_escapes && text.find('\0') != std::string::npos) continue;
      statements += "SELECT HEX(" + DatabaseHelper::quote_string(text, no_backslash_escapes) + ");\n";
      expected.push_back(hex(text));
    }
    EXPECT_EQ(lines(sql(statements)), expected);
  }
}

TEST_F(DatabaseHelperServer, StatementsWithAwkwardNames) {
  sql("CREATE TABLE `we``ird` (`id` INT PRIMARY KEY, `col umn` VARCHAR(50), `n` DOUBLE)");
  const std::string text = "o'neil \\ \"x\"";
  sql(DatabaseHelper::build_sql_insert(database(), "we`ird", {"id", "col umn", "n"},
                                       {"1", DatabaseHelper::quote_string(text), "2.5e1"}));
  sql(DatabaseHelper::build_sql_insert(database(), "we`ird", {"id", "col umn"}, {"2", "'other'"}));
  sql(DatabaseHelper::build_sql_update(database(), "we`ird", {"n"}, {"-1"}, {"col umn"},
                                       {DatabaseHelper::quote_string(text)}));
  EXPECT_EQ(sql("SELECT id, HEX(`col umn`), n FROM `we``ird` ORDER BY id"),
            "1\t" + hex(text) + "\t-1\n2\t" + hex("other") + "\tNULL\n");
  sql(DatabaseHelper::build_sql_delete(database(), "we`ird", {"id"}, {"2"}));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM `we``ird`"), "1\n");
}

TEST_F(DatabaseHelperServer, AccountNamesAreAccepted) {
  const std::string account = DatabaseHelper::make_fullname_mysql("ot o'neil@example.org@local%");
  sql("DROP USER IF EXISTS " + account + "; CREATE USER " + account + ";");
  EXPECT_EQ(sql("SELECT User, Host FROM mysql.user WHERE User LIKE 'ot o%'"), "ot o'neil@example.org\tlocal%\n");
  sql("DROP USER " + account + ";");
}

}  // namespace
}  // namespace orvandel::vossa::helpers
