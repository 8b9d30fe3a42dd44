/*
 * Checks text functions that need no server: each takes strings, and the result is compared byte
 * for byte with the expected text. The masking tests feed whole statements, error messages and cut
 * statements through and expect `***` in place of each secret, with the quotes, prefixes, comments
 * and spacing around it kept. The remaining checks cover the length limit for the log, identifier
 * quoting, string and LIKE escaping, and the split of an account into user and host. The functions
 * are called without an object, so the tests share no state and can run in any order.
 */
#include "vossa/supports/database/sql_text.hpp"

#include <gtest/gtest.h>

namespace sql_text_test {
namespace {

using orvandel::vossa::supports::database::SqlText;

TEST(SqlText, MasksTheSecretsOfAccountAndServerStatements) {
  // Each pair is a statement and what must come out. Where both halves are equal the row is a
  // counter-example: words such as `password`, `key` or `identified by` used as a column, a quoted
  // name, a literal or a comment must not set off the masking.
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
      // The key of an attached database file.
      {"ATTACH DATABASE '/tmp/a.db' AS `aux` KEY 'k'", "ATTACH DATABASE '/tmp/a.db' AS `aux` KEY '***'"},
      {"PRAGMA key = 'k'", "PRAGMA key = '***'"},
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
  // The statement is printed on a mismatch, since the expected text alone would not tell which row
  // failed; EXPECT lets the rows after it run.
  for (const auto& [sql, masked] : cases) EXPECT_EQ(SqlText::mask_secrets(sql), masked) << sql;
}

TEST(SqlText, MasksKeysIntroducedAndJoinedSecrets) {
  // In an encryption call the first argument is data and the literals after it are masked, up to
  // the call's own closing parenthesis. With `AES_ENCRYPT(UPPER('data'), CONCAT('k', '3y'), 'iv')`
  // the parentheses of UPPER and CONCAT have to be counted: 'data' stays, 'k', '3y' and 'iv' go.
  // In the DES row 'after' stands outside both calls and stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // The key of an encryption function, whatever builds it; the data stays.
      {"SELECT AES_ENCRYPT('data', 'k3y')", "SELECT AES_ENCRYPT('data', '***')"},
      {"select aes_decrypt(col, \"k3y\") from t", "select aes_decrypt(col, \"***\") from t"},
      {"SELECT AES_ENCRYPT(UPPER('data'), CONCAT('k', '3y'), 'iv')",
       "SELECT AES_ENCRYPT(UPPER('data'), CONCAT('***', '***'), '***')"},
      {"SELECT DES_ENCRYPT('data', 'k3y'), DES_DECRYPT(x, 'k3y'), 'after'",
       "SELECT DES_ENCRYPT('data', '***'), DES_DECRYPT(x, '***'), 'after'"},
      {"SELECT ENCODE('data', 'pw'), DECODE(x, 'pw')", "SELECT ENCODE('data', '***'), DECODE(x, '***')"},
      {"SELECT AES_ENCRYPT ('data', N'k3y')", "SELECT AES_ENCRYPT ('data', N'***')"},
      // National, hexadecimal and bit literals, and strings the server joins to the secret.
      {"CREATE USER u IDENTIFIED BY N'p'", "CREATE USER u IDENTIFIED BY N'***'"},
      {"CREATE USER u IDENTIFIED BY X'7077'", "CREATE USER u IDENTIFIED BY X'***'"},
      {"CREATE USER u IDENTIFIED BY 'se' 'cr' /* c */ 'et'", "CREATE USER u IDENTIFIED BY '***' '***' /* c */ '***'"},
      {"SET PASSWORD = 'a'\n'b'", "SET PASSWORD = '***'\n'***'"},
      {"CREATE USER u IDENTIFIED BY 'p', v IDENTIFIED BY 'q'",
       "CREATE USER u IDENTIFIED BY '***', v IDENTIFIED BY '***'"},
      // Nothing else changes.
      {"SELECT N'name', X'41', 'a' 'b' FROM t", "SELECT N'name', X'41', 'a' 'b' FROM t"},
      {"SELECT aes('x', 'y'), code FROM t", "SELECT aes('x', 'y'), code FROM t"},
  };
  for (const auto& [sql, masked] : cases) EXPECT_EQ(SqlText::mask_secrets(sql), masked) << sql;
}

TEST(SqlText, MasksTheSecretsThatAnErrorEchoes) {
  // The statement as it was sent, from which the first two calls below can learn the secret
  // `hunter2`, whatever part of it the message repeats.
  const std::string sql = "CREATE USR 'u'@'%' IDENTIFIED BY 'hunter2'";
  // The server puts the echo in quotes without escaping those inside it. Paired from the left, the
  // quotes give 'USR ', '@' and ' IDENTIFIED BY ' as literals and leave hunter2 outside them, so
  // plain pairing from the start of the message would miss the secret.
  EXPECT_EQ(SqlText::mask_error("You have an error in your SQL syntax; check the manual that corresponds to your "
                                "MariaDB server version for the right syntax to use near 'USR 'u'@'%' IDENTIFIED BY "
                                "'hunter2'' at line 1",
                                sql),
            "You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version "
            "for the right syntax to use near 'USR 'u'@'%' IDENTIFIED BY '***'' at line 1");
  // The echo may start inside the secret; the statement's own secret is found all the same.
  EXPECT_EQ(SqlText::mask_error("syntax to use near 'unter2'' at line 1 (hunter2)", sql),
            "syntax to use near 'unter2'' at line 1 (***)");
  // Without the statement, an echo is masked as the SQL it is.
  EXPECT_EQ(SqlText::mask_error("near 'IDENTIFIED BY 'x' FOO' at line 2"), "near 'IDENTIFIED BY '***' FOO' at line 2");
  // No secret in the statement means no change, even though the apostrophe of "doesn't" leaves the
  // message with an odd number of quotes.
  EXPECT_EQ(SqlText::mask_error("Table 't' doesn't exist", "SELECT * FROM t"), "Table 't' doesn't exist");
}

// The limit counts bytes of the statement, and the note about the cut comes on top of it. In the
// "é" case a limit of 3 falls between \xc3 and \xa9, so the cut moves back to 2 bytes. The literal
// there is split in two because `\xa9cd` would be read as one hexadecimal escape.
TEST(SqlText, CutsALongStatementForTheLogAndSaysItsLength) {
  EXPECT_EQ(SqlText::cut_for_log("SELECT 1", 100), "SELECT 1");
  // The first 8 of 12 bytes are kept, `SELECT 1`, and the note gives the full length.
  EXPECT_EQ(SqlText::cut_for_log("SELECT 12345", 8), "SELECT 1 ... [cut: 12 bytes in all]");
  // Never inside a character: "é" is two bytes.
  EXPECT_EQ(SqlText::cut_for_log("ab\xc3\xa9"
                                 "cd",
                                 3),
            "ab ... [cut: 6 bytes in all]");
  // What is kept has its secrets masked, also one the cut leaves open.
  EXPECT_EQ(SqlText::cut_for_log("CREATE USER u IDENTIFIED BY 'secret'", 100), "CREATE USER u IDENTIFIED BY '***'");
  // The secret's opening quote is byte 29, so 33 bytes keep `'secr` with no closing quote. That
  // open literal is still masked and closed, and the 36 is the length of the statement before
  // cutting and masking.
  EXPECT_EQ(SqlText::cut_for_log("CREATE USER u IDENTIFIED BY 'secret'", 33),
            "CREATE USER u IDENTIFIED BY '***' ... [cut: 36 bytes in all]");
}

TEST(SqlText, QuotesEscapesAndSplitsAccounts) {
  EXPECT_EQ(SqlText::quote_identifier("a`b"), "`a``b`");
  // Only the quote character in use is doubled; it is the backquote unless another is given.
  EXPECT_EQ(SqlText::quote_identifier("x\"y", '"'), "\"x\"\"y\"");
  // The length 13 is needed because the text ends in a NUL byte, which a string built from the
  // bare literal would drop. \032 is octal for byte 26, written `\Z` in MySQL's escapes.
  EXPECT_EQ(SqlText::escape_string(std::string("q'd\"b\\n\nr\rz\032\0", 13)), "q\\'d\\\"b\\\\n\\nr\\rz\\Z\\0");
  EXPECT_EQ(SqlText::escape_like("50%_a\\b"), "50\\%\\_a\\\\b");

  using Account = std::pair<std::string, std::string>;
  // The parentheses around `Account{...}` keep the macro from taking the comma inside the braces
  // as a separator of its arguments.
  EXPECT_EQ(SqlText::split_account("reader@localhost"), (Account{"reader", "localhost"}));
  EXPECT_EQ(SqlText::split_account("reader"), (Account{"reader", "%"}));
  // The split is at the last `@`, so a user name may hold one itself.
  EXPECT_EQ(SqlText::split_account("a@b@c"), (Account{"a@b", "c"}));
  EXPECT_EQ(SqlText::split_account("a@b@%"), (Account{"a@b", "%"}));
  // An `@` with nothing after it gives an empty host, unlike a missing `@`, which gives `%`.
  EXPECT_EQ(SqlText::split_account("a@"), (Account{"a", ""}));
}

}  // namespace
}  // namespace sql_text_test
