/*
 * Pins the exact SQL text that the MySQL statement builder returns, one table row per call,
 * without opening a connection or running any SQL. Each row pairs a lambda that calls the builder
 * with the text it must give and the result column it must report; a shared loop in the fixture
 * runs the rows and compares both. The tests cover plain names, the variants by object kind,
 * account names, quoting of awkward characters and the MariaDB forms. A last test, outside the
 * fixture, builds the generic base statement directly and sets its connection string beside the
 * MySQL one.
 */
#include "vossa/supports/database/mysql/mysql_statement.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "marnel/setting/server.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace mysql_statement_test {
namespace {

using orvandel::model::meta::DbObject;
using orvandel::vossa::contracts::database::IStatement;
using orvandel::vossa::supports::database::Statement;
using orvandel::vossa::supports::database::mysql::MySQLConnection;
using orvandel::vossa::supports::database::mysql::MySQLStatement;

// One row of a table: the call to make and the two results it must produce. Rows are
// brace-initialised in field order, so a new field belongs at the end with a default, or the
// existing rows shift.
struct Text {
  // Printed when a comparison fails. Labels need not be unique: the kinds in a loop share one, and
  // the text shown in the failure tells them apart.
  const char* name;
  // Receives the address of the loop's own column variable. A lambda that leaves the pointer
  // unnamed does not pass it on, so its column stays at -1.
  std::function<std::string(IStatement&, int*)> make;
  // Compared byte for byte, including the closing semicolon or its absence and trailing blanks:
  // the unpaged show_content text ends in a space, and show_functions has no semicolon.
  std::string expected;
  // The default equals the value the loop starts from, so a row whose lambda passes the pointer on
  // must state its column or it fails.
  int column = -1;  // the out column, when the operation writes one
};

// GoogleTest builds a new fixture for each test, so the MariaDB switch set in one test does not
// reach the others through these members.
class MySQLStatementTexts : public testing::Test {
protected:
  // Uses EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
  void check(const std::vector<Text>& texts) {
    for (const auto& text : texts) {
      // Reset for each row; a column written by an earlier row would otherwise satisfy a later one
      // that wrote nothing.
      int column = -1;
      // This has to run before the column comparison, as the call inside it is what fills the
      // column.
      EXPECT_EQ(text.make(*m_statement, &column), text.expected) << text.name;
      EXPECT_EQ(column, text.column) << text.name;
    }
  }

  // Must stay declared before the statement: members are initialised in declaration order, and the
  // statement is obtained from this connection.
  std::shared_ptr<MySQLConnection> m_connection = MySQLConnection::create();
  // Kept as the MySQL type because set_mariadb is called on it. The cast yields null if the
  // connection hands out another kind of statement, and the loop dereferences it without a test.
  std::shared_ptr<MySQLStatement> m_statement = std::dynamic_pointer_cast<MySQLStatement>(m_connection->statement());
};

TEST_F(MySQLStatementTexts, PlainNamesGiveTheMySQLTexts) {
  // Optional parts vanish when their argument is empty or zero: an empty format leaves out
  // FORMAT=, and a row count of 0 leaves out LIMIT and OFFSET. With offset 100 and count 50 the
  // arguments come in that order, but the text reads LIMIT 50 OFFSET 100. The routine lists report
  // column 1 because SHOW FUNCTION STATUS puts the database in column 0 and the name after it.
  // Users and roles share one table and are told apart by whether authentication_string is empty.
  // An operation with no text, such as show_excludes, still writes its column.
  check({
      {"show_databases", [](IStatement& s, int* c) { return s.show_databases(c); }, "SHOW DATABASES;", 0},
      {"active_database", [](IStatement& s, int*) { return s.active_database(); }, "SELECT DATABASE();"},
      {"show_tables", [](IStatement& s, int* c) { return s.show_tables("db", "db", c); },
       "SELECT table_name, table_schema, engine FROM information_schema.tables WHERE table_schema = 'db' AND "
       "table_type LIKE '%TABLE%' ORDER BY table_name;",
       0},
      {"show_views", [](IStatement& s, int* c) { return s.show_views("db", "db", c); },
       "SELECT table_name, table_schema, engine FROM information_schema.tables WHERE table_schema = 'db' AND "
       "table_type LIKE '%VIEW%' ORDER BY table_name;",
       0},
      {"build_explain", [](IStatement& s, int*) { return s.build_explain("SELECT 1", ""); }, "EXPLAIN SELECT 1;"},
      {"build_explain format", [](IStatement& s, int*) { return s.build_explain("SELECT 1", "JSON"); },
       "EXPLAIN FORMAT=JSON SELECT 1;"},
      {"build_analyze", [](IStatement& s, int*) { return s.build_analyze("SELECT 1", ""); },
       "EXPLAIN ANALYZE SELECT 1;"},
      {"build_analyze format", [](IStatement& s, int*) { return s.build_analyze("SELECT 1", "TREE"); },
       "EXPLAIN ANALYZE FORMAT=TREE SELECT 1;"},
      {"show_table_spaces", [](IStatement& s, int* c) { return s.show_table_spaces("db", c); }, "SELECT 'db' as name;",
       0},
      {"show_table_schemas", [](IStatement& s, int* c) { return s.show_table_schemas("db", c); },
       "SELECT 'db' as name;", 0},
      {"show_checks", [](IStatement& s, int* c) { return s.show_checks("db", "db", c); },
       "select CONSTRAINT_NAME from INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = 'db' AND "
       "CONSTRAINT_TYPE = 'CHECK';",
       0},
      {"show_foreigns", [](IStatement& s, int* c) { return s.show_foreigns("db", "db", c); },
       "select CONSTRAINT_NAME from INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = 'db' AND "
       "CONSTRAINT_TYPE = 'FOREIGN KEY';",
       0},
      {"show_uniques", [](IStatement& s, int* c) { return s.show_uniques("db", "db", c); },
       "select CONSTRAINT_NAME from INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = 'db' AND "
       "CONSTRAINT_TYPE = 'UNIQUE';",
       0},
      {"show_indexes", [](IStatement& s, int* c) { return s.show_indexes("db", "db", c); },
       "SELECT DISTINCT CONCAT(TABLE_NAME, '.', INDEX_NAME) FROM INFORMATION_SCHEMA.STATISTICS  WHERE table_schema "
       "= 'db';",
       0},
      {"show_triggers", [](IStatement& s, int* c) { return s.show_triggers("db", "db", c); },
       "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'db';", 0},
      {"show_functions", [](IStatement& s, int* c) { return s.show_functions("db", "db", c); },
       "SHOW FUNCTION STATUS WHERE Db = 'db'", 1},
      {"show_procedures", [](IStatement& s, int* c) { return s.show_procedures("db", "db", c); },
       "SHOW PROCEDURE STATUS WHERE Db = 'db'", 1},
      {"call_function", [](IStatement& s, int*) { return s.call_function("db", "db", "f", "(1, 'a')"); },
       "SELECT `db`.`f`(1, 'a');"},
      {"call_procedure", [](IStatement& s, int*) { return s.call_procedure("db", "db", "p", "()"); },
       "CALL `db`.`p`();"},
      {"show_structure", [](IStatement& s, int* c) { return s.show_structure("db", "db", "t", c); },
       "SHOW FULL COLUMNS FROM `db`.`t`;", 0},
      {"show_content page", [](IStatement& s, int*) { return s.show_content("db", "db", "t", "*", "", "", 0, 1000); },
       "SELECT * FROM `db`.`t` LIMIT 1000 OFFSET 0;"},
      {"show_content all", [](IStatement& s, int*) { return s.show_content("db", "db", "t", "*", "", "", 0, 0); },
       "SELECT * FROM `db`.`t` "},
      {"show_content where order",
       [](IStatement& s, int*) { return s.show_content("db", "db", "t", "*", "a = 1", "b DESC", 100, 50); },
       "SELECT * FROM `db`.`t` WHERE a = 1 ORDER BY b DESC LIMIT 50 OFFSET 100;"},
      {"show_users", [](IStatement& s, int* c) { return s.show_users("db", "db", c); },
       "SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` WHERE 0 < "
       "IFNULL(LENGTH(authentication_string), 0);",
       0},
      {"show_roles", [](IStatement& s, int* c) { return s.show_roles("db", "db", c); },
       "SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` WHERE 0 = "
       "IFNULL(LENGTH(authentication_string), 0);",
       0},
      {"show_user_detail", [](IStatement& s, int*) { return s.show_user_detail("db", "db", "reader@localhost"); },
       "SELECT `Host`, `User`, `authentication_string`, `plugin`, `ssl_type`, `ssl_cipher`, `x509_issuer`, "
       "`x509_subject`, `max_questions`, `max_updates`, `max_connections`, `max_user_connections`, "
       "`password_lifetime`, `password_expired`, `password_last_changed`, `account_locked` FROM mysql.user WHERE "
       "HOST = 'localhost' AND USER='reader';"},
      {"show_role_detail", [](IStatement& s, int*) { return s.show_role_detail("db", "db", "admin"); },
       "SELECT `Host`, `User` FROM mysql.user WHERE HOST = '%' AND USER='admin';"},
      {"show_privileges", [](IStatement& s, int* c) { return s.show_privileges(c); }, "SHOW PRIVILEGES;", 0},
      {"flush_privileges", [](IStatement& s, int*) { return s.flush_privileges(); }, "FLUSH PRIVILEGES;"},
      {"show_effected", [](IStatement& s, int*) { return s.show_effected("db", "db", "t", ""); },
       "SELECT count(*) FROM `db`.`t`;"},
      {"show_effected where", [](IStatement& s, int*) { return s.show_effected("db", "db", "t", "a > 1"); },
       "SELECT count(*) FROM `db`.`t` WHERE a > 1;"},
      {"show_relations", [](IStatement& s, int*) { return s.show_relations("db", "db", "t"); },
       "SELECT COLUMN_NAME, CONSTRAINT_NAME, REFERENCED_COLUMN_NAME, REFERENCED_TABLE_NAME FROM "
       "information_schema.KEY_COLUMN_USAGE WHERE TABLE_NAME = 't' AND TABLE_SCHEMA = 'db';"},
      {"empty_table", [](IStatement& s, int*) { return s.empty_table("db", "db", "t"); }, "TRUNCATE TABLE `db`.`t`;"},
      {"transaction", [](IStatement& s, int*) { return s.transaction(""); }, "START TRANSACTION;"},
      {"rollback", [](IStatement& s, int*) { return s.rollback(""); }, "ROLLBACK;"},
      {"commit", [](IStatement& s, int*) { return s.commit(""); }, "COMMIT;"},
      {"build_sql_view", [](IStatement& s, int*) { return s.build_sql_view("db", "v", "SELECT 1"); },
       "CREATE VIEW `db`.`v` AS SELECT 1"},
      {"show_excludes", [](IStatement& s, int* c) { return s.show_excludes("db", "db", c); }, "", 0},
      {"grant_role_rights", [](IStatement& s, int*) { return s.grant_role_rights("db", "db", "r", "*.*", "ALL"); }, ""},
  });
}

TEST_F(MySQLStatementTexts, SourcesDropsAndRenamesByKind) {
  std::vector<Text> texts;
  // The number is the zero-based column holding the CREATE text in the server's answer. SHOW
  // CREATE TABLE gives the name and then the text, so 1; a function has sql_mode in between, so 2;
  // an event has sql_mode and time_zone, so 3. A kind without a text, here SEQUENCE, still reports
  // 1.
  const std::vector<std::tuple<DbObject, std::string, int>> sources = {
      {DbObject::EVENT, "SHOW CREATE EVENT `db`.`x`;", 3},
      {DbObject::FUNCTION, "SHOW CREATE FUNCTION `db`.`x`;", 2},
      {DbObject::PROCEDURE, "SHOW CREATE PROCEDURE `db`.`x`;", 2},
      {DbObject::TABLE, "SHOW CREATE TABLE `db`.`x`;", 1},
      {DbObject::TRIGGER, "SHOW CREATE TRIGGER `db`.`x`;", 2},
      {DbObject::VIEW, "SHOW CREATE VIEW `db`.`x`;", 1},
      {DbObject::SEQUENCE, "", 1},
  };
  // The kind is copied into the lambda, which runs only later, when the whole table is checked.
  for (const auto& [kind, text, column] : sources)
    texts.push_back({"show_source", [kind](IStatement& s, int* c) { return s.show_source(kind, "db", "db", "x", c); },
                     text, column});
  // Apart from the loop because the name is an account, split into user and host, and the answer
  // has a single column, hence 0.
  texts.push_back({"show_source user",
                   [](IStatement& s, int* c) { return s.show_source(DbObject::USER, "", "", "reader@%", c); },
                   "SHOW CREATE USER 'reader'@'%';", 0});

  // DATABASE, SCHEMA and EXTERNAL are not qualified by a schema, while the other named objects
  // are. INDEX is the one kind that uses the table argument, and it has no IF EXISTS, which
  // MySQL's DROP INDEX does not accept. ROLE and USER are written as accounts, so a bare x gets
  // the host %.
  const std::vector<std::pair<DbObject, std::string>> drops = {
      {DbObject::DATABASE, "DROP DATABASE IF EXISTS `x`;"},
      {DbObject::SCHEMA, "DROP SCHEMA IF EXISTS `x`;"},
      {DbObject::EVENT, "DROP EVENT IF EXISTS `db`.`x`;"},
      {DbObject::EXTERNAL, "DROP FUNCTION IF EXISTS `x`;"},
      {DbObject::FUNCTION, "DROP FUNCTION IF EXISTS `db`.`x`;"},
      {DbObject::INDEX, "DROP INDEX `x` ON `db`.`t`;"},
      {DbObject::PROCEDURE, "DROP PROCEDURE IF EXISTS `db`.`x`;"},
      {DbObject::TABLE, "DROP TABLE IF EXISTS `db`.`x`;"},
      {DbObject::TRIGGER, "DROP TRIGGER IF EXISTS `db`.`x`;"},
      {DbObject::VIEW, "DROP VIEW IF EXISTS `db`.`x`;"},
      {DbObject::ROLE, "DROP ROLE IF EXISTS 'x'@'%';"},
      {DbObject::USER, "DROP USER IF EXISTS 'x'@'%';"},
      {DbObject::SEQUENCE, ""},
  };
  // Every kind gets the same five arguments, so the expected text also shows which of them a kind
  // ignores.
  for (const auto& [kind, text] : drops)
    texts.push_back(
        {"drop_object", [kind](IStatement& s, int*) { return s.drop_object(kind, "db", "db", "x", "t"); }, text});
  // An empty schema removes the qualifier together with its dot, rather than leaving an empty pair
  // of backquotes.
  texts.push_back({"drop_object without schema",
                   [](IStatement& s, int*) { return s.drop_object(DbObject::TABLE, "", "", "x", ""); },
                   "DROP TABLE IF EXISTS `x`;"});

  // Both names carry the schema, so the result does not depend on the session's current database
  // and the table stays where it was.
  texts.push_back({"rename table",
                   [](IStatement& s, int*) { return s.rename_object(DbObject::TABLE, "db", "db", "a", "b"); },
                   "RENAME TABLE `db`.`a` TO `db`.`b`;"});
  // MySQL renames a view with RENAME TABLE too, as long as it stays in the same database, so the
  // text matches the table's.
  texts.push_back({"rename view",
                   [](IStatement& s, int*) { return s.rename_object(DbObject::VIEW, "db", "db", "a", "b"); },
                   "RENAME TABLE `db`.`a` TO `db`.`b`;"});
  // Old and new names are each split into user and host.
  texts.push_back({"rename user",
                   [](IStatement& s, int*) { return s.rename_object(DbObject::USER, "", "", "a@h", "b@%"); },
                   "RENAME USER 'a'@'h' TO 'b'@'%';"});
  // Renaming an index in MySQL needs its table, and this call carries none; the answer is an empty
  // text, which a caller must not send as a statement.
  texts.push_back(
      {"rename index", [](IStatement& s, int*) { return s.rename_object(DbObject::INDEX, "db", "db", "a", "b"); }, ""});
  check(texts);
}

TEST_F(MySQLStatementTexts, AccountsAreStringLiteralsAndGrantOptionBecomesAClause) {
  // The split is at the last @, so a@b@c becomes user a@b on host c, and a name without @ gets the
  // host %. In the privilege list, GRANT OPTION is replaced by USAGE and WITH GRANT OPTION is
  // added at the end: "SELECT, GRANT OPTION" becomes "SELECT, USAGE" plus the clause. Replacing
  // rather than removing keeps the list from becoming empty. The target goes in as given, so the
  // caller supplies its backquotes.
  check({
      {"show_user_rights", [](IStatement& s, int*) { return s.show_user_rights("", "", "reader@localhost"); },
       "SHOW GRANTS FOR 'reader'@'localhost';"},
      {"show_user_rights no host", [](IStatement& s, int*) { return s.show_user_rights("", "", "reader"); },
       "SHOW GRANTS FOR 'reader'@'%';"},
      {"show_user_rights second @", [](IStatement& s, int*) { return s.show_user_rights("", "", "a@b@c"); },
       "SHOW GRANTS FOR 'a@b'@'c';"},
      {"rename user with @",
       [](IStatement& s, int*) { return s.rename_object(DbObject::USER, "", "", "a@b@%", "c@d@h"); },
       "RENAME USER 'a@b'@'%' TO 'c@d'@'h';"},
      {"drop user with @", [](IStatement& s, int*) { return s.drop_object(DbObject::USER, "", "", "a@b@%", ""); },
       "DROP USER IF EXISTS 'a@b'@'%';"},
      {"show_role_rights", [](IStatement& s, int*) { return s.show_role_rights("", "", "admin@%"); },
       "SHOW GRANTS FOR 'admin'@'%';"},
      {"grant", [](IStatement& s, int*) { return s.grant_user_rights("", "", "reader@%", "`db`.*", "SELECT"); },
       "GRANT SELECT ON `db`.* TO 'reader'@'%';"},
      {"grant option",
       [](IStatement& s, int*) { return s.grant_user_rights("", "", "reader@%", "`db`.*", "SELECT, GRANT OPTION"); },
       "GRANT SELECT, USAGE ON `db`.* TO 'reader'@'%' WITH GRANT OPTION;"},
      {"grant option lower case",
       [](IStatement& s, int*) { return s.grant_user_rights("", "", "reader@%", "`db`.*", "grant option"); },
       "GRANT grant option ON `db`.* TO 'reader'@'%';"},
      {"revoke", [](IStatement& s, int*) { return s.revoke_user_rights("", "", "reader@%", "*.*", "INSERT"); },
       "REVOKE INSERT ON *.* FROM 'reader'@'%';"},
  });
}

// Two quoting rules are at work. An identifier stands in backquotes, and only a backquote inside
// it is doubled. A value stands in single quotes, where the quote and the backslash each get a
// backslash in front and a backquote stays as it is.
TEST_F(MySQLStatementTexts, HostileNamesAndValuesStayNamesAndValues) {
  // Holds every character either rule treats specially. The C++ literal ends in a backquote and
  // one backslash, which come out as two backquotes and one backslash in an identifier, but one
  // backquote and two backslashes in a value.
  const std::string evil = "x'; DROP DATABASE y; -- `\\";
  // Where database and schema differ, as in show_structure with d and s`s, the schema is the one
  // that appears in the text. Accounts are split first and each half is escaped by itself, so
  // o'neil@h'x gives two separate literals.
  check({
      {"change_database", [&](IStatement& s, int*) { return s.change_database(evil); },
       "USE `x'; DROP DATABASE y; -- ``\\`;"},
      {"show_tables", [&](IStatement& s, int* c) { return s.show_tables(evil, evil, c); },
       "SELECT table_name, table_schema, engine FROM information_schema.tables WHERE table_schema = 'x\\'; DROP "
       "DATABASE y; -- `\\\\' AND table_type LIKE '%TABLE%' ORDER BY table_name;",
       0},
      {"show_table_schemas", [](IStatement& s, int* c) { return s.show_table_schemas("it's", c); },
       "SELECT 'it\\'s' as name;", 0},
      {"show_structure", [](IStatement& s, int* c) { return s.show_structure("d", "s`s", "t`t", c); },
       "SHOW FULL COLUMNS FROM `s``s`.`t``t`;", 0},
      {"drop_object", [](IStatement& s, int*) { return s.drop_object(DbObject::TABLE, "d", "d", "a`; DROP x", ""); },
       "DROP TABLE IF EXISTS `d`.`a``; DROP x`;"},
      {"drop user", [](IStatement& s, int*) { return s.drop_object(DbObject::USER, "", "", "o'neil@h'x", ""); },
       "DROP USER IF EXISTS 'o\\'neil'@'h\\'x';"},
      {"show_user_detail", [](IStatement& s, int*) { return s.show_user_detail("", "", "a'b@c\\d"); },
       "SELECT `Host`, `User`, `authentication_string`, `plugin`, `ssl_type`, `ssl_cipher`, `x509_issuer`, "
       "`x509_subject`, `max_questions`, `max_updates`, `max_connections`, `max_user_connections`, "
       "`password_lifetime`, `password_expired`, `password_last_changed`, `account_locked` FROM mysql.user WHERE "
       "HOST = 'c\\\\d' AND USER='a\\'b';"},
      {"show_relations", [](IStatement& s, int*) { return s.show_relations("", "s'", "t'"); },
       "SELECT COLUMN_NAME, CONSTRAINT_NAME, REFERENCED_COLUMN_NAME, REFERENCED_TABLE_NAME FROM "
       "information_schema.KEY_COLUMN_USAGE WHERE TABLE_NAME = 't\\'' AND TABLE_SCHEMA = 's\\'';"},
  });
}

TEST_F(MySQLStatementTexts, MariaDBFormsOnlyWhereTheCatalogueDiffers) {
  // Has to come before the rows run, since the texts are chosen when each call is made.
  m_statement->set_mariadb(true);
  // MariaDB marks roles with the is_role column, so the empty-password test gives way to it. Role
  // names are written without a host, while user accounts are still split at the @.
  check({
      {"show_users", [](IStatement& s, int* c) { return s.show_users("", "", c); },
       "SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` WHERE `is_role` = 'N';", 0},
      {"show_roles", [](IStatement& s, int* c) { return s.show_roles("", "", c); },
       "SELECT `user` username FROM `mysql`.`user` WHERE `is_role` = 'Y';", 0},
      {"show_role_detail", [](IStatement& s, int*) { return s.show_role_detail("", "", "admin"); },
       "SELECT `Host`, `User` FROM mysql.user WHERE `is_role` = 'Y' AND USER='admin';"},
      {"show_role_rights", [](IStatement& s, int*) { return s.show_role_rights("", "", "admin"); },
       "SHOW GRANTS FOR 'admin';"},
      {"drop role", [](IStatement& s, int*) { return s.drop_object(DbObject::ROLE, "", "", "admin", ""); },
       "DROP ROLE IF EXISTS 'admin';"},
      // A role has no host: its whole name, "@" and all.
      {"drop role with at", [](IStatement& s, int*) { return s.drop_object(DbObject::ROLE, "", "", "ops@night", ""); },
       "DROP ROLE IF EXISTS 'ops@night';"},
      {"show_user_rights", [](IStatement& s, int*) { return s.show_user_rights("", "", "reader@localhost"); },
       "SHOW GRANTS FOR 'reader'@'localhost';"},
      {"show_databases", [](IStatement& s, int* c) { return s.show_databases(c); }, "SHOW DATABASES;", 0},
      // EXPLAIN ANALYZE is MySQL 8's; MariaDB runs the statement under ANALYZE.
      {"build_analyze", [](IStatement& s, int*) { return s.build_analyze("SELECT 1", ""); }, "ANALYZE SELECT 1;"},
      {"build_analyze format", [](IStatement& s, int*) { return s.build_analyze("SELECT 1", "JSON"); },
       "ANALYZE FORMAT=JSON SELECT 1;"},
  });
}

// Exercises the base class's own answers, which a database type gets for whatever it does not
// override.
TEST(Statement, GenericTextsAreMostlyEmpty) {
  auto connection = MySQLConnection::create();
  // Created directly, because asking the connection for its statement would give the MySQL one.
  auto statement = Statement::create(connection);
  // Starting at -1 makes the zeros expected below proof that the calls wrote them, even when the
  // returned text is empty.
  int column = -1, context = -1;
  EXPECT_EQ(statement->show_tables("db", "db", &column), "");
  EXPECT_EQ(column, 0);
  EXPECT_EQ(statement->show_privileges(&column, &context), "");
  EXPECT_EQ(context, 0);
  // The out column may be left off.
  EXPECT_EQ(statement->show_tables("db", "db"), "");
  // The base ignores the format and appends its semicolon without looking for one already there,
  // so the input's own semicolon leads to two.
  EXPECT_EQ(statement->build_explain("SELECT 1;", "JSON"), "EXPLAIN SELECT 1;;");
  EXPECT_EQ(statement->build_analyze("SELECT 1", ""), "ANALYZE SELECT 1;");
  // An empty schema leaves the view name unqualified, and this text gets no closing semicolon.
  EXPECT_EQ(statement->build_sql_view("", "v", "SELECT 1"), "CREATE VIEW `v` AS SELECT 1");
  // No open yet: no profile, no initial database.
  EXPECT_EQ(statement->active_database(), "");
  // No password is set, which shows that the password key is still written, with nothing after the
  // equals sign.
  orvandel::model::setting::Server server;
  server.set_driver("mysql");
  server.set_host("127.0.0.1");
  server.set_initial("shop");
  server.set_port(13306);
  server.set_username("app");
  EXPECT_EQ(statement->build_connection_string(server),
            "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;UID=app;PWD=;");
  // Same profile through the connection's own statement: the keys become USER and PASSWORD, and
  // the character set and interactive options are added.
  EXPECT_EQ(
      connection->statement()->build_connection_string(server),
      "DRIVER={mysql};SERVER=127.0.0.1;DATABASE=shop;PORT=13306;USER=app;PASSWORD=;CHARSET=utf8mb4;INTERACTIVE=1;");
}

}  // namespace
}  // namespace mysql_statement_test
