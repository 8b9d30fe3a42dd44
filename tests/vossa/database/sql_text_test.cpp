#include "vossa/supports/database/sql_text.hpp"

#include <gtest/gtest.h>

namespace {

using orvandel::vossa::supports::database::SqlText;

TEST(SqlText, MasksTheSecretsOfAccountAndServerStatements) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CREATE USER 'a'@'%' IDENTIFIED BY 's3cret';", "CREATE USER 'a'@'%' IDENTIFIED BY '***';"},
      {"create user a identified by \"s3cret\"", "create user a identified by \"***\""},
      // Escaped and doubled quotes inside the password are part of it.
      {"CREATE USER u IDENTIFIED BY 'it\\'s; -- not a comment';", "CREATE USER u IDENTIFIED BY '***';"},
      {"ALTER USER u IDENTIFIED BY 'a''b' PASSWORD EXPIRE", "ALTER USER u IDENTIFIED BY '***' PASSWORD EXPIRE"},
      {"ALTER USER u IDENTIFIED BY 'new' REPLACE 'old'", "ALTER USER u IDENTIFIED BY '***' REPLACE '***'"},
      {"CREATE USER u IDENTIFIED WITH mysql_native_password BY 'p'",
       "CREATE USER u IDENTIFIED WITH mysql_native_password BY '***'"},
      {"CREATE USER u IDENTIFIED WITH caching_sha2_password AS '$A$005$hash'",
       "CREATE USER u IDENTIFIED WITH caching_sha2_password AS '***'"},
      {"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('p')",
       "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('***')"},
      {"GRANT SELECT ON *.* TO u IDENTIFIED BY PASSWORD '*94BDCEBE19083CE2A1F959FD02F964C7AF4CFC29'",
       "GRANT SELECT ON *.* TO u IDENTIFIED BY PASSWORD '***'"},
      {"SET PASSWORD FOR 'u'@'h' = PASSWORD('p')", "SET PASSWORD FOR 'u'@'h' = PASSWORD('***')"},
      {"SET PASSWORD FOR 'u'@'h' = 'p'", "SET PASSWORD FOR 'u'@'h' = '***'"},
      {"SET PASSWORD = 'p'", "SET PASSWORD = '***'"},
      {"CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='p'",
       "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='***'"},
      {"CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'u', PASSWORD 'p')",
       "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'u', PASSWORD '***')"},
      {"ALTER SERVER s OPTIONS (KEY 'k')", "ALTER SERVER s OPTIONS (KEY '***')"},
      {"CREATE USER u IDENTIFIED BY /* why */ _utf8mb4'p'", "CREATE USER u IDENTIFIED BY /* why */ _utf8mb4'***'"},
      {"CREATE USER u IDENTIFIED BY 'unterminated", "CREATE USER u IDENTIFIED BY '***'"},
      // Only the secret goes: the other strings and the statements after the secret stay.
      {"CREATE USER u IDENTIFIED BY 'p'; SELECT 'by', 'as'", "CREATE USER u IDENTIFIED BY '***'; SELECT 'by', 'as'"},
      {"SELECT password, 'x' FROM t WHERE name = 'key'", "SELECT password, 'x' FROM t WHERE name = 'key'"},
      {"SELECT 'IDENTIFIED BY ''x''' AS text", "SELECT 'IDENTIFIED BY ''x''' AS text"},
      {"-- IDENTIFIED BY 'p'\nSELECT 1", "-- IDENTIFIED BY 'p'\nSELECT 1"},
      {"SELECT `identified by` FROM `password` WHERE `key` = 1",
       "SELECT `identified by` FROM `password` WHERE `key` = 1"},
      {"DO 1", "DO 1"},
  };
  for (const auto& [sql, masked] : cases) EXPECT_EQ(SqlText::mask_secrets(sql), masked) << sql;
}

TEST(SqlText, QuotesEscapesAndSplitsAccounts) {
  EXPECT_EQ(SqlText::quote_identifier("a`b"), "`a``b`");
  EXPECT_EQ(SqlText::quote_identifier("x\"y", '"'), "\"x\"\"y\"");
  EXPECT_EQ(SqlText::escape_string(std::string("q'd\"b\\n\nr\rz\032\0", 13)), "q\\'d\\\"b\\\\n\\nr\\rz\\Z\\0");
  EXPECT_EQ(SqlText::escape_like("50%_a\\b"), "50\\%\\_a\\\\b");

  using Account = std::pair<std::string, std::string>;
  EXPECT_EQ(SqlText::split_account("reader@localhost"), (Account{"reader", "localhost"}));
  EXPECT_EQ(SqlText::split_account("reader"), (Account{"reader", "%"}));
  EXPECT_EQ(SqlText::split_account("a@b@c"), (Account{"a@b", "c"}));
  EXPECT_EQ(SqlText::split_account("a@b@%"), (Account{"a@b", "%"}));
  EXPECT_EQ(SqlText::split_account("a@"), (Account{"a", ""}));
}

}  // namespace
