/*
 * Compares the SQL and the column titles that MySQLExplorer::listing() gives for an object kind, a
 * version text and a schema name, without needing a server. The sql() helper fetches one
 * statement, and the tests compare it whole or look for the part that matters. Whole statements
 * are compared down to their spaces and line ends, so a change of layout in a listing has to be
 * made here as well.
 */
#include "vossa/supports/database/mysql/mysql_explorer.hpp"

#include <string>

#include <gtest/gtest.h>

#include "vossa/supports/database/sql_text.hpp"

namespace mysql_explorer_test {
namespace {

using orvandel::model::meta::DbObject;
using orvandel::vossa::supports::database::SqlText;
using orvandel::vossa::supports::database::mysql::MySQLExplorer;

// listing() is handed its escaping as a function; this one works without a connection.
std::string escape(std::string_view text) { return SqlText::escape_string(text); }

std::string sql(DbObject kind, const char* version, const std::string& schema = "shop") {
  auto listing = MySQLExplorer::listing(kind, version, schema, escape);
  // A kind without a listing yields "(none)", which equals no expected statement, so the test
  // fails with a readable text instead of dereferencing nothing.
  return listing ? listing->sql : "(none)";
}

TEST(MySQLExplorer, DatabaseListingFollowsTheVersion) {
  const std::string three =
      "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
      "`information_schema`.`SCHEMATA` ORDER BY SCHEMA_NAME ASC;";
  const std::string four =
      "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME, "
      "DEFAULT_ENCRYPTION FROM `information_schema`.`SCHEMATA` ORDER BY SCHEMA_NAME ASC;";
  const std::string five =
      "SELECT sch.SCHEMA_NAME, sch.DEFAULT_CHARACTER_SET_NAME, sch.DEFAULT_COLLATION_NAME, "
      "sch.DEFAULT_ENCRYPTION, ext.OPTIONS FROM `information_schema`.`SCHEMATA` sch, "
      "`information_schema`.`SCHEMATA_EXTENSIONS` ext WHERE sch.SCHEMA_NAME = ext.SCHEMA_NAME "
      "ORDER BY SCHEMA_NAME ASC;";
  // The pairs sit on both sides of a change: 8.0.15 has three columns, 8.0.16 four and 8.0.22
  // five. A higher version does not always mean more columns, as 8.4.0 and 9.1.0 expect four while
  // 8.1.30 expects five. A text without a number, "beta", gets four.
  const std::pair<const char*, std::string> cases[] = {
      {"5.7.44", three},
      {"8.0.15", three},
      {"8.0.16", four},
      {"8.4.0", four},
      {"9.1.0", four},
      {"8.0.22", five},
      {"8.1.30", five},
      {"beta", four},
      // MariaDB has neither the encryption column nor the options table.
      {"10.11.6-MariaDB", three},
  };
  for (const auto& [version, expected] : cases) {
    // Both kinds must give the same text, since in MySQL a schema and a database are the same
    // thing.
    EXPECT_EQ(sql(DbObject::DATABASE, version), expected) << version;
    EXPECT_EQ(sql(DbObject::SCHEMA, version), expected) << version;
  }
}

TEST(MySQLExplorer, MySQLListingTexts) {
  // STATISTICS has a row for each column of an index, so DISTINCT is what keeps an index over two
  // columns from being listed twice.
  EXPECT_EQ(sql(DbObject::INDEX, "8.0.36"),
            "SELECT DISTINCT INDEX_NAME, TABLE_NAME, IF(NON_UNIQUE = 0, 'YES', 'NO') AS IS_UNIQUE, INDEX_TYPE, "
            "IS_VISIBLE, INDEX_COMMENT FROM "
            "`information_schema`.`STATISTICS` WHERE TABLE_SCHEMA = 'shop' AND INDEX_NAME <> 'PRIMARY' ORDER BY "
            "INDEX_NAME ASC");
  // The older version must be asked without IS_VISIBLE: naming a column that the server does not
  // have would fail the whole statement.
  EXPECT_EQ(sql(DbObject::INDEX, "5.7.44"),
            "SELECT DISTINCT INDEX_NAME, TABLE_NAME, IF(NON_UNIQUE = 0, 'YES', 'NO') AS IS_UNIQUE, INDEX_TYPE, "
            "INDEX_COMMENT FROM "
            "`information_schema`.`STATISTICS` WHERE TABLE_SCHEMA = 'shop' AND INDEX_NAME <> 'PRIMARY' ORDER BY "
            "INDEX_NAME ASC");
  EXPECT_EQ(sql(DbObject::PROCEDURE, "8.0.36"),
            "SELECT r.ROUTINE_NAME, r.ROUTINE_TYPE, r.IS_DETERMINISTIC, r.SECURITY_TYPE, r.`DEFINER`, r.CREATED, "
            "r.LAST_ALTERED, r.ROUTINE_COMMENT FROM information_schema.ROUTINES r WHERE ROUTINE_SCHEMA = 'shop' AND "
            "ROUTINE_TYPE = 'PROCEDURE' ORDER BY ROUTINE_NAME ASC;");
  EXPECT_EQ(sql(DbObject::ROUTINE, "8.0.36"),
            "SELECT r.ROUTINE_NAME, r.ROUTINE_TYPE, r.IS_DETERMINISTIC, r.SECURITY_TYPE, r.`DEFINER`, r.CREATED, "
            "r.LAST_ALTERED, r.ROUTINE_COMMENT FROM information_schema.ROUTINES r WHERE ROUTINE_SCHEMA = 'shop' AND "
            "ROUTINE_TYPE IN ('FUNCTION', 'PROCEDURE') ORDER BY ROUTINE_NAME ASC;");
  EXPECT_EQ(sql(DbObject::TABLE, "8.0.36"),
            "\r\nSELECT t.TABLE_NAME, t.AUTO_INCREMENT, t.ROW_FORMAT, t.TABLE_ROWS, t.DATA_LENGTH, \r\n    "
            "t.CREATE_TIME, t.`ENGINE`, t.TABLE_COLLATION, t.TABLE_COMMENT \r\nFROM information_schema.`TABLES` AS t "
            "\r\nWHERE t.TABLE_SCHEMA = 'shop' AND t.TABLE_TYPE in ('BASE TABLE', 'SYSTEM VIEW') \r\nORDER BY "
            "t.TABLE_NAME ASC;");
  // The LEFT JOIN keeps a tablespace that has no row in the BRIEF table, with an empty path.
  // General tablespaces are listed whatever the schema, as their names need not contain it.
  EXPECT_EQ(sql(DbObject::TABLESPACE, "8.0.36"),
            "SELECT its.`NAME`, its.SPACE_TYPE, its.STATE, its.ENCRYPTION, its.ROW_FORMAT, itsb.PATH, its.FILE_SIZE "
            "FROM information_schema.INNODB_TABLESPACES AS its LEFT JOIN information_schema.INNODB_TABLESPACES_BRIEF "
            "AS itsb ON its.SPACE=itsb.SPACE WHERE its.`NAME` like '%shop%' OR its.SPACE_TYPE = 'General' ORDER BY "
            "its.`NAME` ASC;");
  // Roles are told from users by an empty or null authentication string. The user list below has
  // the opposite condition, so no account appears in both.
  EXPECT_EQ(sql(DbObject::ROLE, "8.0.36"),
            "SELECT CONCAT(user, '@', host) AS Name FROM mysql.user WHERE 0 = IFNULL(LENGTH(authentication_string), "
            "0) ORDER BY Name ASC;");
  EXPECT_EQ(sql(DbObject::EXTERNAL, "8.0.36"),
            "SELECT UDF_NAME, UDF_RETURN_TYPE, UDF_TYPE, UDF_LIBRARY, UDF_USAGE_COUNT  FROM "
            "`performance_schema`.`user_defined_functions` ORDER BY UDF_NAME ASC");
  // Just two parts of this long statement are compared, the lifetime column and the filter that
  // leaves roles out.
  const std::string users = sql(DbObject::USER, "8.0.36");
  EXPECT_NE(users.find("account_locked, plugin, CASE IFNULL(password_lifetime,-1) WHEN-1 THEN 'DEFAULT'"),
            std::string::npos);
  EXPECT_NE(users.find("FROM mysql.user WHERE 0 < IFNULL(LENGTH(authentication_string), 0) ORDER BY user ASC;"),
            std::string::npos);
  // For 5.7 there is no filter on the authentication string, so all accounts are listed as users.
  EXPECT_NE(sql(DbObject::USER, "5.7.44").find("FROM mysql.user ORDER BY user ASC;"), std::string::npos);
}

TEST(MySQLExplorer, SchemaTextsAreLiterals) {
  EXPECT_NE(sql(DbObject::EVENT, "8.0.36", "it's\\").find("WHERE EVENT_SCHEMA = 'it\\'s\\\\' ORDER BY"),
            std::string::npos);
  // In a LIKE pattern the schema's own wildcards match only themselves.
  EXPECT_NE(sql(DbObject::TABLESPACE, "8.0.36", "my_db%").find("like '%my\\\\_db\\\\%%'"), std::string::npos);
}

TEST(MySQLExplorer, TitlesMatchTheColumns) {
  // A title must exist for each selected column, or headings and values would shift against each
  // other. INDEX has 6 here because version 8.0.36 also selects IS_VISIBLE.
  const std::pair<DbObject, std::size_t> counts[] = {
      {DbObject::EVENT, 9}, {DbObject::EXTERNAL, 5},   {DbObject::FUNCTION, 8}, {DbObject::INDEX, 6},
      {DbObject::ROLE, 1},  {DbObject::TABLE, 9},      {DbObject::TRIGGER, 7},  {DbObject::USER, 9},
      {DbObject::VIEW, 5},  {DbObject::TABLESPACE, 7},
  };
  for (const auto& [kind, count] : counts)
    EXPECT_EQ(MySQLExplorer::listing(kind, "8.0.36", "shop", escape)->titles.size(), count) << static_cast<int>(kind);
  // These kinds have no listing, and the result converts to false. Callers have to test it before
  // reading sql or titles.
  for (auto kind : {DbObject::UNKNOWN, DbObject::CHECK, DbObject::COLUMN, DbObject::SEQUENCE})
    EXPECT_FALSE(MySQLExplorer::listing(kind, "8.0.36", "shop", escape)) << static_cast<int>(kind);
}

}  // namespace
}  // namespace mysql_explorer_test
