/*
 * Checks the answers MySQLInspector gives without a server: the choice lists and query texts from
 * support(), the mapping of native type names to numeric codes and of codes to SQL names, and the
 * default value for a type. The expected values stand in tables that a loop walks through. The
 * number of entries per kind and their contents are compared in separate tests, so a new or longer
 * list has to be entered in both. Queries that take a filter are passed through format() to see
 * the final text.
 */
#include "vossa/supports/database/mysql/mysql_inspector.hpp"

#include <map>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/datetime.h>
#include <gtest/gtest.h>

namespace mysql_inspector_test {
namespace {

using orvandel::vossa::contracts::database::DbMetaType;
using orvandel::vossa::supports::database::mysql::MySQLInspector;
using Texts = std::vector<std::string>;

// A new inspector for each test, so that set_mariadb() in one cannot change the queries that
// another one sees. Without that call the MySQL texts are given.
std::shared_ptr<MySQLInspector> inspector() { return std::make_shared<MySQLInspector>(); }

Texts without_headings(const Texts& entries) {
  Texts plain;
  // rfind with position 0 matches only at the start of the text, so "##Numeric" is dropped and
  // "int" is kept.
  for (const auto& entry : entries)
    if (entry.rfind("##", 0) != 0) plain.push_back(entry);
  return plain;
}

std::string format(const std::string& format, const std::string& argument) {
  // Turns a query template into its final text: %s takes the argument and %% becomes %. The buffer
  // belongs to the caller, hence the copy into a string and the g_free().
  gchar* text = g_strdup_printf(format.c_str(), argument.c_str());
  std::string result(text);
  g_free(text);
  return result;
}

// How many entries each served kind has; every other kind has none.
const std::map<DbMetaType, std::size_t> served = {
    {DbMetaType::CHARSET, 2},
    {DbMetaType::COLLATION, 2},
    {DbMetaType::COLUMN_DEFAULT, 2},
    {DbMetaType::COLUMN_TYPE, 46},
    {DbMetaType::COMPRESSION, 3},
    {DbMetaType::DATASET_STATEMENT, 2},
    {DbMetaType::EXPLORABLE, 14},
    {DbMetaType::FOREIGNKEY_ACTION, 4},
    {DbMetaType::FOREIGNKEY_MATCH, 3},
    {DbMetaType::INDEX_ALGORITHM, 3},
    {DbMetaType::INDEX_KEY_BLOCK_SIZE, 6},
    {DbMetaType::INDEX_LOCK, 4},
    {DbMetaType::INDEX_METHOD, 2},
    {DbMetaType::INDEX_PARSER, 1},
    {DbMetaType::INDEX_TYPE, 3},
    {DbMetaType::INSERT_METHOD, 3},
    {DbMetaType::ONCONFLICT, 5},
    {DbMetaType::ORDER_NORMAL, 2},
    {DbMetaType::PLUGIN_AUTH, 1},
    {DbMetaType::ROUTINE_DIRECTION, 3},
    {DbMetaType::ROUTINE_DATA_ACCESS, 4},
    {DbMetaType::ROUTINE_RETURN_TYPE, 4},
    {DbMetaType::ROUTINE_TYPE, 2},
    {DbMetaType::ROW_FORMAT, 6},
    {DbMetaType::SYNC_TRANSFER, 21},
    {DbMetaType::SYNC_STRUCTURE, 16},
    {DbMetaType::SYNC_DATA, 5},
    {DbMetaType::TABLE_ENGINE, 1},
    {DbMetaType::TABLE_STORAGE, 3},
    {DbMetaType::TABLE_TABLESPACE, 1},
    {DbMetaType::TEMPLATE_FUNCTION, 1},
    {DbMetaType::TEMPLATE_PROCEDURE, 1},
    {DbMetaType::TRIGGER_FIRE_EVENT, 3},
    {DbMetaType::TRIGGER_FIRE_TIME, 2},
    {DbMetaType::TRIGGER_ORDER, 2},
    {DbMetaType::TRIGGER_TEMPLATE, 1},
    {DbMetaType::USER, 1},
    {DbMetaType::VIRTUAL_TYPE, 2},
    {DbMetaType::VIEW_ALGORITHM, 3},
    {DbMetaType::VIEW_SECURITY, 2},
    {DbMetaType::VIEW_CHECK_OPTION, 2},
    {DbMetaType::YESNO_DEFAULT, 3},
};

TEST(MySQLInspector, ServesItsKindsAndNothingElse) {
  auto subject = inspector();
  // Goes by number and not by name, so kinds that are missing from the table above are asked as
  // well and must give an empty list. This is what catches a kind that was added to the inspector
  // but not to the table.
  for (int number = -1; number <= 120; ++number) {
    auto kind = static_cast<DbMetaType>(number);
    auto found = served.find(kind);
    EXPECT_EQ(subject->support(kind).size(), found == served.end() ? 0u : found->second) << "kind " << number;
  }
}

TEST(MySQLInspector, ChoiceListsInOrder) {
  auto subject = inspector();
  // The order of the entries counts as well as their text. The served kinds that are missing here,
  // the column types and the catalogue queries, are compared in the tests that follow.
  const std::map<DbMetaType, Texts> lists = {
      {DbMetaType::COLUMN_DEFAULT, {"EMPTY STRING", "NULL"}},
      {DbMetaType::EXPLORABLE,
       {"database", "schema", "table", "view", "index", "trigger", "routine", "function", "procedure", "user", "role",
        "tablespace", "event", "external"}},
      {DbMetaType::FOREIGNKEY_ACTION, {"CASCADE", "NO ACTION", "RESTRICT", "SET NULL"}},
      {DbMetaType::INDEX_KEY_BLOCK_SIZE, {"0", "1", "2", "4", "8", "16"}},
      {DbMetaType::ROUTINE_DATA_ACCESS, {"CONTAINS SQL", "NO SQL", "READS SQL DATA", "MODIFIES SQL DATA"}},
      {DbMetaType::ROW_FORMAT, {"COMPACT", "COMPRESSED", "DEFAULT", "DYNAMIC", "FIXED", "REDUNDANT"}},
      {DbMetaType::SYNC_TRANSFER,
       {"AUTOINC",     "CHARSET",  "CHECK",           "ENGINE",        "FOREIGN", "INDEX",       "OPTION",
        "PARTITION",   "PRIMARY",  "TRIGGER",         "UNIQUE",        "BLOB",    "INSERT",      "LOCK_TARGET",
        "TRANSACTION", "CONTINUE", "CREATE_DATABASE", "CREATE_SCHEMA", "DEFINER", "DROP_OBJECT", "LOCK_SOURCE"}},
      {DbMetaType::SYNC_STRUCTURE,
       {"AUTOINC", "CHARSET", "CHECK", "ENGINE", "FOREIGN", "INDEX", "OPTION", "PARTITION", "PRIMARY", "TRIGGER",
        "UNIQUE", "DEFINER", "EVENT", "FUNCTION", "IDENTIFIER", "VIEW"}},
      {DbMetaType::TEMPLATE_FUNCTION, {"  # Routine body\n  \n  RETURN %s;"}},
      {DbMetaType::TEMPLATE_PROCEDURE, {"  # Routine body\n  "}},
      {DbMetaType::TRIGGER_TEMPLATE, {""}},
      {DbMetaType::YESNO_DEFAULT, {"N", "Y", "DEFAULT"}},
      {DbMetaType::COMPRESSION, {"LZ4", "ZLIB", "NONE"}},
      {DbMetaType::DATASET_STATEMENT, {"SELECT", "SHOW"}},
      {DbMetaType::FOREIGNKEY_MATCH, {"FULL", "PARTIAL", "SIMPLE"}},
      {DbMetaType::INDEX_ALGORITHM, {"DEFAULT", "INPLACE", "COPY"}},
      {DbMetaType::INDEX_LOCK, {"DEFAULT", "NONE", "SHARED", "EXCLUSIVE"}},
      {DbMetaType::INDEX_METHOD, {"BTREE", "HASH"}},
      {DbMetaType::INDEX_TYPE, {"FULLTEXT", "SPATIAL", "UNIQUE"}},
      {DbMetaType::INSERT_METHOD, {"0", "1", "DEFAULT"}},
      {DbMetaType::ONCONFLICT, {"FAIL", "ABORT", "IGNORE", "REPLACE", "ROLLBACK"}},
      {DbMetaType::ORDER_NORMAL, {"ASC", "DESC"}},
      {DbMetaType::ROUTINE_DIRECTION, {"IN", "OUT", "INOUT"}},
      {DbMetaType::ROUTINE_RETURN_TYPE, {"STRING", "INTEGER", "REAL", "DECIMAL"}},
      {DbMetaType::ROUTINE_TYPE, {"FUNCTION", "PROCEDURE"}},
      {DbMetaType::SYNC_DATA, {"DELETE", "INSERT", "UPDATE", "CONTINUE", "DISABLE_TRIGGERS"}},
      {DbMetaType::TABLE_STORAGE, {"DEFAULT", "DISK", "MEMORY"}},
      {DbMetaType::TRIGGER_FIRE_EVENT, {"DELETE", "INSERT", "UPDATE"}},
      {DbMetaType::TRIGGER_FIRE_TIME, {"AFTER", "BEFORE"}},
      {DbMetaType::TRIGGER_ORDER, {"FOLLOWS", "PRECEDES"}},
      {DbMetaType::VIRTUAL_TYPE, {"STORED", "VIRTUAL"}},
      {DbMetaType::VIEW_ALGORITHM, {"UNDEFINED", "MERGE", "TEMPTABLE"}},
      {DbMetaType::VIEW_SECURITY, {"DEFINER", "INVOKER"}},
      {DbMetaType::VIEW_CHECK_OPTION, {"CASCADED", "LOCAL"}},
  };
  for (const auto& [kind, expected] : lists) EXPECT_EQ(subject->support(kind), expected) << static_cast<int>(kind);
}

TEST(MySQLInspector, ColumnTypesWithGroupHeadings) {
  Texts entries = inspector()->support(DbMetaType::COLUMN_TYPE);
  Texts headings;
  // Headings and types come in a single list, told apart by the leading ##. The 7 headings and 39
  // types together make the 46 entries expected for this kind above.
  for (const auto& entry : entries)
    if (entry.rfind("##", 0) == 0) headings.push_back(entry);
  EXPECT_EQ(headings, (Texts{"##Numeric", "##String", "##Date time", "##Binary", "##Spatial", "##JSON", "##Vector"}));
  // A heading has to come first, otherwise the types before it would belong to no group.
  EXPECT_EQ(entries.front(), "##Numeric");
  // Compared without the headings, so this fixes the order of the types but not the exact place
  // where each group begins.
  EXPECT_EQ(without_headings(entries), (Texts{"bit",
                                              "boolean",
                                              "tinyint",
                                              "smallint",
                                              "mediumint",
                                              "int",
                                              "bigint",
                                              "float",
                                              "double",
                                              "decimal",
                                              "char",
                                              "varchar",
                                              "tinytext",
                                              "mediumtext",
                                              "text",
                                              "longtext",
                                              "enum",
                                              "set",
                                              "year",
                                              "date",
                                              "time",
                                              "datetime",
                                              "timestamp",
                                              "binary",
                                              "varbinary",
                                              "tinyblob",
                                              "mediumblob",
                                              "blob",
                                              "longblob",
                                              "geometry",
                                              "point",
                                              "linestring",
                                              "polygon",
                                              "multipoint",
                                              "multilinestring",
                                              "multipolygon",
                                              "geometrycollection",
                                              "json",
                                              "vector"}));
}

TEST(MySQLInspector, CatalogueQueriesTakeTheFilterAsALiteral) {
  auto subject = inspector();
  // The first entry lists everything and the second takes a filter. Its wildcards are written %%
  // because the text is a printf format, where a single % would start a conversion.
  EXPECT_EQ(subject->support(DbMetaType::CHARSET),
            (Texts{"SHOW CHARACTER SET;", "SHOW CHARACTER SET WHERE Charset LIKE CONCAT('%%', %s, '%%');"}));
  EXPECT_EQ(subject->support(DbMetaType::COLLATION), (Texts{"SHOW COLLATION;", "SHOW COLLATION WHERE Charset = %s;"}));
  // The argument brings its own quotes, as the template has none around %s. A caller that passes a
  // bare value would get a broken statement.
  EXPECT_EQ(format(subject->support(DbMetaType::COLLATION)[1], "'utf8mb4'"),
            "SHOW COLLATION WHERE Charset = 'utf8mb4';");
  // Traced through: each '%%' becomes '%' and %s becomes 'utf8', so the server joins them to the
  // pattern %utf8%.
  EXPECT_EQ(format(subject->support(DbMetaType::CHARSET)[1], "'utf8'"),
            "SHOW CHARACTER SET WHERE Charset LIKE CONCAT('%', 'utf8', '%');");
  // This query has no placeholder and is meant to be run as it stands, as are the next three.
  EXPECT_EQ(subject->support(DbMetaType::INDEX_PARSER),
            Texts{"SELECT PLUGIN_NAME FROM information_schema.`PLUGINS` WHERE PLUGIN_TYPE = 'FTPARSER' ORDER BY "
                  "PLUGIN_NAME ASC;"});
  EXPECT_EQ(subject->support(DbMetaType::PLUGIN_AUTH),
            Texts{"SELECT PLUGIN_NAME FROM INFORMATION_SCHEMA.PLUGINS WHERE PLUGIN_STATUS = 'ACTIVE' AND "
                  "PLUGIN_TYPE = 'AUTHENTICATION';"});
  EXPECT_EQ(subject->support(DbMetaType::TABLE_ENGINE),
            Texts{"SELECT ENGINE FROM information_schema.`ENGINES` WHERE support <> 'NO' ORDER BY ENGINE ASC;"});
  EXPECT_EQ(subject->support(DbMetaType::USER),
            Texts{"SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` ORDER BY username ASC"});
  EXPECT_EQ(subject->support(DbMetaType::TABLE_TABLESPACE),
            Texts{"SELECT DISTINCT (TABLESPACE_NAME) AS TABLESPACE FROM information_schema.FILES WHERE "
                  "FILE_TYPE='TABLESPACE' AND TABLESPACE_NAME like CONCAT('%%', %s, '%%');"});
  // Switched on the same object after it has already answered once: support() has to follow the
  // flag at the time of the call and must not hold on to an earlier text.
  subject->set_mariadb(true);
  EXPECT_EQ(subject->support(DbMetaType::TABLE_TABLESPACE),
            Texts{"SELECT DISTINCT (NAME) AS TABLESPACE FROM information_schema.INNODB_SYS_TABLESPACES WHERE NAME "
                  "like CONCAT('%%', %s, '%%');"});
}

TEST(MySQLInspector, DataTypeOfNativeNames) {
  // One native type name with its signedness, and the code it must map to. The codes are the same
  // numbers that SqlTypeOfCodes turns back into names.
  struct Expected {
    const char* name;
    bool is_unsigned;
    int code;
  };
  // Signedness changes the code for whole numbers, as in int with 6 and 10, but not for year,
  // float, real or decimal. Names match in any letter case but only as a whole: "varchar(20)" and
  // "int unsigned" give 0, the answer for an unknown name. So does "boolean", although the column
  // types offer it, and so does a byte that is not valid UTF-8.
  const Expected table[] = {
      {"int", true, 10},
      {"INT", false, 6},
      {"mediumint", false, 6},
      {"Integer", true, 10},
      {"tinyint", false, 4},
      {"tinyint", true, 8},
      {"smallint", true, 9},
      {"bigint", false, 7},
      {"bigint", true, 11},
      {"year", true, 5},
      {"year", false, 5},
      {"Double", false, 18},
      {"real", true, 18},
      {"float", true, 17},
      {"numeric", false, 15},
      {"decimal", true, 15},
      {"enum", false, 12},
      {"set", false, 14},
      {"date", false, 19},
      {"time", false, 20},
      {"datetime", false, 21},
      {"timestamp", false, 21},
      {"char", false, 24},
      {"longtext", false, 24},
      {"json", false, 28},
      {"multipolygon", false, 29},
      {"bit", false, 31},
      {"varbinary", false, 31},
      {"tinyblob", false, 32},
      {"longblob", false, 32},
      {"vector", false, 37},
      {"varchar(20)", false, 0},
      {"int unsigned", false, 0},
      {"boolean", false, 0},
      {"", false, 0},
      {"\xff", false, 0},
      // Full Unicode case mapping: a dotless i upper-cases to I.
      {"\xc4\xb1nt", false, 6},
  };
  auto subject = inspector();
  // The message names the type and its signedness, since many names appear twice in the table and
  // the code alone would not tell which row failed.
  for (const auto& e : table)
    EXPECT_EQ(subject->get_data_type(e.name, e.is_unsigned), e.code) << e.name << " unsigned=" << e.is_unsigned;
}

TEST(MySQLInspector, SqlTypeOfCodes) {
  // Not a strict reverse of the test above, because several names share a code: mediumint gives 6,
  // which reads back as INTEGER, and longtext gives 24, which reads back as VARCHAR. Codes without
  // a name of their own, among them 0, 99 and the negative -5, fall back to VARCHAR and raise no
  // error.
  const std::map<int, std::string> table = {
      {2, "BOOLEAN"},
      {4, "TINYINT"},
      {5, "SMALLINT"},
      {6, "INTEGER"},
      {7, "BIGINT"},
      {8, "TINYINT UNSIGNED"},
      {9, "SMALLINT UNSIGNED"},
      {10, "INTEGER UNSIGNED"},
      {11, "BIGINT UNSIGNED"},
      {12, "ENUM"},
      {14, "SET"},
      {15, "DECIMAL"},
      {17, "FLOAT"},
      {18, "DOUBLE"},
      {19, "DATE"},
      {20, "TIME"},
      {21, "DATETIME"},
      {22, "VARCHAR"},
      {24, "VARCHAR"},
      {26, "LONGTEXT"},
      {27, "VARCHAR"},
      {28, "JSON"},
      {29, "GEOMETRY"},
      {31, "BLOB"},
      {32, "LONGBLOB"},
      {33, "BLOB"},
      {37, "VECTOR"},
      {0, "VARCHAR"},
      {13, "VARCHAR"},
      {30, "VARCHAR"},
      {99, "VARCHAR"},
      {-5, "VARCHAR"},
  };
  auto subject = inspector();
  for (const auto& [code, name] : table) EXPECT_EQ(subject->get_sql_type(code), name) << code;
}

TEST(MySQLInspector, TypeDefaults) {
  // The defaults are pieces of SQL and carry their own quotes, so '' is a quoted empty text of two
  // characters. Whole numbers give 0, fractional ones 0.0 and binary types 0x0000; an unknown or
  // empty name is treated like text. Letter case does not matter, as YEAR and Numeric show.
  const std::map<std::string, std::string> table = {
      {"int", "0"},      {"YEAR", "0"},    {"bigint", "0"},   {"real", "0.0"},    {"Numeric", "0.0"},
      {"varchar", "''"}, {"enum", "''"},   {"json", "''"},    {"blob", "0x0000"}, {"bit", "0x0000"},
      {"point", "''"},   {"vector", "''"}, {"unknown", "''"}, {"", "''"},
  };
  auto subject = inspector();
  for (const auto& [name, expected] : table) EXPECT_EQ(subject->get_type_default(name), expected) << name;
}

TEST(MySQLInspector, DateDefaultsComeFromTheClock) {
  auto subject = inspector();
  // Formatted before and after the call, so a tick of the clock in between cannot fail the test.
  auto check = [&](const std::string& name, const char* pattern) {
    // The quotes are part of the pattern, so the comparison also covers them. Local time is used
    // on both sides; a default in UTC would fail wherever the two differ.
    std::string before = Glib::DateTime::create_now_local().format(pattern);
    std::string value = subject->get_type_default(name);
    std::string after = Glib::DateTime::create_now_local().format(pattern);
    EXPECT_TRUE(value == before || value == after) << name << ": " << value;
  };
  check("date", "'%Y-%m-%d'");
  check("Time", "'%H:%M:%S'");
  check("datetime", "'%Y-%m-%d %H:%M:%S'");
  check("TIMESTAMP", "'%Y-%m-%d %H:%M:%S'");
  // Tests the shape on its own, apart from any clock: quotes at both ends and each part padded
  // with zeros, so that March is 03 and not 3.
  EXPECT_TRUE(g_regex_match_simple("^'\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}'$",
                                   subject->get_type_default("datetime").c_str(), GRegexCompileFlags(0),
                                   GRegexMatchFlags(0)));
}

TEST(MySQLInspector, NeedsAConnection) {
  // Filled in by the log handler below, which gets its address as user data. A lambda that
  // captures could not be passed as a C callback.
  int criticals = 0;
  // Receives the critical messages of the "vossa" log domain in place of the default handler while
  // the test runs.
  guint handler = g_log_set_handler(
      "vossa", G_LOG_LEVEL_CRITICAL,
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
        // Counts just the message about the missing connection, so that another critical one
        // cannot make the test pass.
        if (g_strstr_len(message, -1, "conn != NULL")) ++*static_cast<int*>(count);
      },
      &criticals);
  // A missing connection is reported through the log and a null result, not by an exception, so
  // callers have to test what they get back.
  EXPECT_EQ(MySQLInspector::create(nullptr), nullptr);
  // The handler must go before the function returns, as it points to the local counter and would
  // write to it after its lifetime had ended.
  g_log_remove_handler("vossa", handler);
  EXPECT_EQ(criticals, 1);
}

}  // namespace
}  // namespace mysql_inspector_test
