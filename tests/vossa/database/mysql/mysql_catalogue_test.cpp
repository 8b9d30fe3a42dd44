/*
 * Checks how MySQLCatalogue turns text reported by MySQL and MariaDB servers into defaults,
 * bodies, view parts, options and partition clauses. The calls are static and take plain strings,
 * so no connection is needed and the tests share no state or order. Larger tests walk a table of
 * cases and print the input or case name on a mismatch, so one failing row doesn't hide the rest.
 * Much of the input puts keywords, brackets or quotes inside names and literals, where a plain
 * text search would cut at the wrong place.
 */
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace mysql_catalogue_test {
namespace {

using orvandel::vossa::supports::database::mysql::MySQLCatalogue;
using Options = std::vector<std::pair<std::string, std::optional<std::string>>>;

TEST(MySQLCatalogue, ColumnDefaults) {
  // The value and the expression flag must be read together: on MariaDB the unquoted NULL is an
  // expression with value NULL, while 'NULL' in quotes gives the same value as plain text. No
  // value at all means the column states no default, which differs from an empty default, reported
  // as the words EMPTY STRING.
  struct Case {
    std::optional<std::string> text;
    const char* extra;
    bool mariadb;
    std::optional<std::string> value;
    bool expression;
    bool binary = false;
  };
  // The row with escapes gives an explicit length of 7 because its value holds a zero byte: a,
  // newline, b, tab, c, zero, 032. Built from the bare literal, the string would end after the
  // first five characters. The last row shows that 0x6, with a single hexadecimal digit, stays
  // text even on a binary column.
  const Case cases[] = {
      // MariaDB states defaults as SQL.
      {std::nullopt, "", true, std::nullopt, false},
      {"NULL", "", true, "NULL", true},
      {"'NULL'", "", true, "NULL", false},
      {"''", "", true, "EMPTY STRING", false},
      {"'it''s \"q\" \\\\ back'", "", true, "it's \"q\" \\ back", false},
      {"'a\\nb\tc\\0\\Z'", "", true, std::string("a\nb\tc\0\032", 7), false},
      {"1.50", "", true, "1.50", false},
      {"-5", "", true, "-5", false},
      {"current_timestamp()", "on update current_timestamp()", true, "CURRENT_TIMESTAMP", true},
      {"current_timestamp(3)", "", true, "CURRENT_TIMESTAMP(3)", true},
      {"uuid()", "", true, "uuid()", true},
      {"b'101'", "", true, "b'101'", true},
      // MySQL states the bare value; an expression says so in EXTRA.
      {std::nullopt, "", false, std::nullopt, false},
      {"", "", false, "EMPTY STRING", false},
      {"NULL", "", false, "NULL", false},
      {"it's", "", false, "it's", false},
      {"0.00", "", false, "0.00", false},
      {"CURRENT_TIMESTAMP", "DEFAULT_GENERATED", false, "CURRENT_TIMESTAMP", true},
      {"CURRENT_TIMESTAMP(3)", "", false, "CURRENT_TIMESTAMP(3)", true},
      {"uuid()", "DEFAULT_GENERATED", false, "uuid()", true},
      {"uuid()", "", false, "uuid()", false},
      {"b'101'", "", false, "b'101'", true},
      // A binary column's default in hexadecimal; the same text on another column is text.
      {"0x616263", "", false, "0x616263", true, true},
      {"0x616263", "", false, "0x616263", false, false},
      {"0x6", "", false, "0x6", false, true},
  };
  for (const auto& c : cases) {
    // The view borrows the characters held in the case table, which outlives the call. Leaving it
    // unset for a missing text keeps that case apart from an empty string, which is a real default
    // on MySQL.
    std::optional<std::string_view> text;
    if (c.text) text = *c.text;
    auto found = MySQLCatalogue::column_default(text, c.extra, c.mariadb, c.binary);
    EXPECT_EQ(found.value, c.value) << c.text.value_or("(null)") << " mariadb=" << c.mariadb;
    EXPECT_EQ(found.expression, c.expression) << c.text.value_or("(null)") << " mariadb=" << c.mariadb;
  }
}

// The width is the first number in the brackets, so float(7,3) gives 7, and 0 stands for none,
// including enum('1'), whose bracket holds a quoted value. List values come back as written
// between the outer brackets, quotes and doubled quotes kept; a comma or bracket inside a value,
// as in 'y(z)', ends nothing.
TEST(MySQLCatalogue, TypeWidthsAndListValues) {
  EXPECT_EQ(MySQLCatalogue::type_width("int(11) unsigned"), 11);
  EXPECT_EQ(MySQLCatalogue::type_width("TINYINT(1)"), 1);
  EXPECT_EQ(MySQLCatalogue::type_width("float(7,3)"), 7);
  EXPECT_EQ(MySQLCatalogue::type_width("int"), 0);
  EXPECT_EQ(MySQLCatalogue::type_width("enum('1')"), 0);
  EXPECT_EQ(MySQLCatalogue::list_values("enum('it''s','fine','a,b')"), "'it''s','fine','a,b'");
  EXPECT_EQ(MySQLCatalogue::list_values("SET('x','y(z)')"), "'x','y(z)'");
  EXPECT_EQ(MySQLCatalogue::list_values("varchar(20)"), "");
}

TEST(MySQLCatalogue, ViewSources) {
  // The lone quote in the view name must not open a string literal, or the AS that starts the
  // query would be missed. The trailing check option leaves the definition and is reported apart,
  // while the semicolon inside 'q;' stays. In the definer the doubled backtick becomes one and the
  // quoting around both halves goes.
  auto mariadb = MySQLCatalogue::parse_create_view(
      "CREATE ALGORITHM=UNDEFINED DEFINER=`o``k`@`127.0.0.1` SQL SECURITY DEFINER VIEW `v 'x` AS select `t`.`a` AS "
      "`a` from `t` where `t`.`f` >= 1 and `t`.`a` <> 'q;' WITH LOCAL CHECK OPTION");
  // Stops the test here if parsing failed, since the lines below dereference the optional.
  ASSERT_TRUE(mariadb);
  EXPECT_EQ(mariadb->definition, "select `t`.`a` AS `a` from `t` where `t`.`f` >= 1 and `t`.`a` <> 'q;'");
  EXPECT_EQ(mariadb->check, "LOCAL");
  EXPECT_EQ(mariadb->algorithm, "UNDEFINED");
  EXPECT_EQ(mariadb->definer, "o`k@127.0.0.1");
  EXPECT_EQ(mariadb->security, "DEFINER");

  // The quoted name contains the word AS and a column list follows it, so the query starts at the
  // first AS outside both. The column list isn't part of the definition.
  auto mysql = MySQLCatalogue::parse_create_view(
      "CREATE ALGORITHM=MERGE DEFINER=`root`@`%` SQL SECURITY INVOKER VIEW `db`.`v AS w` (`a`, `b`) AS select 1 AS "
      "`a`,2 AS `b` WITH CASCADED CHECK OPTION");
  ASSERT_TRUE(mysql);
  EXPECT_EQ(mysql->definition, "select 1 AS `a`,2 AS `b`");
  EXPECT_EQ(mysql->check, "CASCADED");
  EXPECT_EQ(mysql->algorithm, "MERGE");
  EXPECT_EQ(mysql->definer, "root@%");
  EXPECT_EQ(mysql->security, "INVOKER");

  // The check option's words are inside a string literal here, so they stay in the definition and
  // the check is empty. Clauses that aren't stated come back as empty strings, whereas a text that
  // isn't a CREATE VIEW gives no result at all.
  auto plain = MySQLCatalogue::parse_create_view("CREATE VIEW `v` AS select 'WITH LOCAL CHECK OPTION' AS `x`");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->definition, "select 'WITH LOCAL CHECK OPTION' AS `x`");
  EXPECT_EQ(plain->check, "");
  EXPECT_EQ(plain->definer, "");
  EXPECT_FALSE(MySQLCatalogue::parse_create_view("SELECT 1"));
}

// The two readers differ on case: routine_body leaves a lower-case begin and end in place,
// trigger_body removes them. Both trim the outer blanks but keep inner indentation, so in the
// two-line block only the first statement loses its leading spaces. BEGIN must be a whole word,
// which BEGIN_x() is not, and an END that closes a CASE stays.
TEST(MySQLCatalogue, BodiesLoseTheirEnclosingBlock) {
  struct Case {
    const char* text;
    const char* routine;
    const char* trigger;
  };
  const Case cases[] = {
      {"BEGIN SELECT 1; END", "SELECT 1;", "SELECT 1;"},
      {"BEGIN\n  SET y = 1;\n  SET z = 2;\nEND", "SET y = 1;\n  SET z = 2;", "SET y = 1;\n  SET z = 2;"},
      {"begin select 1; end", "begin select 1; end", "select 1;"},
      {"RETURN CASE WHEN a THEN 1 ELSE 2 END", "RETURN CASE WHEN a THEN 1 ELSE 2 END",
       "RETURN CASE WHEN a THEN 1 ELSE 2 END"},
      {"SET NEW.a = 1", "SET NEW.a = 1", "SET NEW.a = 1"},
      {"  RETURN a + b ", "RETURN a + b", "RETURN a + b"},
      {"BEGIN_x()", "BEGIN_x()", "BEGIN_x()"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MySQLCatalogue::routine_body(c.text), c.routine) << c.text;
    EXPECT_EQ(MySQLCatalogue::trigger_body(c.text), c.trigger) << c.text;
  }
}

TEST(MySQLCatalogue, BodiesOfCreateTextsAsWritten) {
  // An empty body means no body could be found: the text creates something else, isn't a CREATE,
  // or stops after its header, as CREATE PROCEDURE p() does.
  struct Case {
    const char* create;
    std::optional<std::string> body;
  };
  // The header has to be skipped token by token. A bracket in ENUM(')') doesn't close the
  // parameter list, a table named `for each row` doesn't start a trigger's body, and the DO inside
  // an event's comment isn't the one before its statement. The body then comes back untouched:
  // backslashes stay doubled and, unlike in routine_body, BEGIN and END remain.
  const Case cases[] = {
      {"CREATE DEFINER=`a`@`%` FUNCTION `f`(x INT) RETURNS varchar(20) CHARSET utf8mb4\n    DETERMINISTIC\n"
       "    COMMENT 'c''x\\n'\nRETURN CONCAT('\\\\n', \"b\\\"\")",
       "RETURN CONCAT('\\\\n', \"b\\\"\")"},
      // A parameter list as written, over lines and with brackets in its types; a definer that names
      // the kind words.
      {"CREATE DEFINER=`FUNCTION (`@`%` PROCEDURE `p``q`(IN a INT,\n  OUT b ENUM(')',\n'x'))\nBEGIN\n    SET b = "
       "')';\nEND",
       "BEGIN\n    SET b = ')';\nEND"},
      {"CREATE DEFINER=`a`@`%` AGGREGATE FUNCTION `g`(v INT) RETURNS int(11)\nBEGIN RETURN 1; END",
       "BEGIN RETURN 1; END"},
      {"CREATE DEFINER=`a`@`%` TRIGGER tr BEFORE INSERT ON t FOR EACH ROW  SET NEW.a = '\\\\'", "SET NEW.a = '\\\\'"},
      {"CREATE TRIGGER `db`.`t r` /* x */ AFTER UPDATE ON `db`.`for each row` FOR EACH ROW FOLLOWS `o` -- c\n"
       "BEGIN END",
       "BEGIN END"},
      {"CREATE DEFINER=`a`@`%` EVENT `ev` ON SCHEDULE EVERY 1 DAY STARTS '2026-01-01 00:00:00' ON COMPLETION NOT "
       "PRESERVE ENABLE COMMENT 'DO x' DO INSERT INTO t VALUES ('\\\\n')",
       "INSERT INTO t VALUES ('\\\\n')"},
      {"CREATE TABLE t (a INT)", std::nullopt},
      {"SELECT 1", std::nullopt},
      {"CREATE PROCEDURE p()", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MySQLCatalogue::created_body(c.create), c.body) << c.create;
  EXPECT_FALSE(MySQLCatalogue::may_hold_escapes("BEGIN SET @a = 1; END"));
  // True although the text has no backslash: the quoted string is enough, so the answer is only
  // that escapes are possible.
  EXPECT_TRUE(MySQLCatalogue::may_hold_escapes("SET @a = \"x\""));
}

TEST(MySQLCatalogue, CreateOptions) {
  // The parentheses around Options keep the preprocessor from splitting the macro's arguments at
  // the commas inside the braces. An option without an equals sign, such as partitioned, has no
  // value, which differs from an empty one.
  EXPECT_EQ(MySQLCatalogue::create_options("stats_persistent=1 row_format=COMPRESSED partitioned"),
            (Options{{"STATS_PERSISTENT", "1"}, {"ROW_FORMAT", "COMPRESSED"}, {"PARTITIONED", std::nullopt}}));
  // Values are put in upper case as well as names, and lose their double quotes, so "a" becomes A.
  EXPECT_EQ(MySQLCatalogue::create_options("  comment=\"a\"  "), (Options{{"COMMENT", "A"}}));
  EXPECT_TRUE(MySQLCatalogue::create_options("").empty());
}

TEST(MySQLCatalogue, OptionsStatedInACreateText) {
  const std::string stated =
      "CREATE TABLE `t` (\n  `id` int(11) DEFAULT NULL\n) ENGINE=Aria PAGE_CHECKSUM=1 "
      "TRANSACTIONAL=1 COMMENT='x'";
  // TRANSACTIONAL=1 appears only inside the table comment here, so it must not count as a stated
  // option.
  const std::string unstated =
      "CREATE TABLE `t` (\n  `id` int(11) DEFAULT NULL\n) ENGINE=Aria PAGE_CHECKSUM=1 "
      "COMMENT='TRANSACTIONAL=1'";
  EXPECT_TRUE(MySQLCatalogue::states_option(stated, "TRANSACTIONAL"));
  EXPECT_FALSE(MySQLCatalogue::states_option(unstated, "TRANSACTIONAL"));
  EXPECT_TRUE(MySQLCatalogue::states_option(unstated, "PAGE_CHECKSUM"));
  // The name must match as a whole word: PAGE_CHECKSUM=1 doesn't state CHECKSUM.
  EXPECT_FALSE(MySQLCatalogue::states_option(stated, "CHECKSUM"));
  EXPECT_FALSE(MySQLCatalogue::states_option("no create text", "ENGINE"));
}

TEST(MySQLCatalogue, PartitionClauses) {
  using Partition = MySQLCatalogue::Partition;
  // The caller supplies the quoting of comments. This stand-alone version only adds outer quotes,
  // so it's comes out as 'it's', which shows that the text passes through the callback.
  auto quote = [](std::string_view text) { return "'" + std::string(text) + "'"; };
  // Each row is one partition, or one subpartition with its partition's values repeated. In order,
  // the fields hold the partition and subpartition names, the two methods, the two expressions,
  // the boundary and the comment.
  struct Case {
    const char* name;
    std::vector<Partition> rows;
    bool mariadb;
    std::string clause;
  };
  // Names that follow the server's own pattern shrink to a count: p0 and p1 become PARTITIONS 2,
  // while a and b are listed. Likewise four rows named p0sp0 to p1sp1 make two partitions and
  // SUBPARTITIONS 2, but s`0 and s1 are written out, with the backtick doubled. MAXVALUE stands
  // without brackets under RANGE and within them under RANGE COLUMNS. SYSTEM_TIME rows give an
  // empty clause.
  const Case cases[] = {
      {"range",
       {{"p2023", "", "RANGE", "", "year(`at`)", "", "2024", "it's"},
        {"p_rest", "", "RANGE", "", "year(`at`)", "", "MAXVALUE", ""}},
       true,
       "PARTITION BY RANGE (year(`at`))\n(PARTITION `p2023` VALUES LESS THAN (2024) COMMENT = 'it's',\n"
       " PARTITION `p_rest` VALUES LESS THAN MAXVALUE)"},
      {"range columns",
       {{"p0", "", "RANGE COLUMNS", "", "`a`,`b`", "", "5,'x'", ""},
        {"p1", "", "RANGE COLUMNS", "", "`a`,`b`", "", "MAXVALUE,MAXVALUE", ""}},
       false,
       "PARTITION BY RANGE COLUMNS(`a`,`b`)\n(PARTITION `p0` VALUES LESS THAN (5,'x'),\n"
       " PARTITION `p1` VALUES LESS THAN (MAXVALUE,MAXVALUE))"},
      // MariaDB describes its DEFAULT partition as 0; MySQL has none, and 0 is a value there.
      {"list mariadb",
       {{"p0", "", "LIST", "", "`a`", "", "NULL,3", ""}, {"pd", "", "LIST", "", "`a`", "", "0", ""}},
       true,
       "PARTITION BY LIST (`a`)\n(PARTITION `p0` VALUES IN (NULL,3),\n PARTITION `pd` DEFAULT)"},
      {"list mysql",
       {{"p0", "", "LIST", "", "`a`", "", "NULL,3", ""}, {"pd", "", "LIST", "", "`a`", "", "0", ""}},
       false,
       "PARTITION BY LIST (`a`)\n(PARTITION `p0` VALUES IN (NULL,3),\n PARTITION `pd` VALUES IN (0))"},
      {"hash with the server's names",
       {{"p0", "", "HASH", "", "`id`", "", "", ""}, {"p1", "", "HASH", "", "`id`", "", "", ""}},
       true,
       "PARTITION BY HASH (`id`)\nPARTITIONS 2"},
      {"key with names of its own",
       {{"a", "", "LINEAR KEY", "", "", "", "", ""}, {"b", "", "LINEAR KEY", "", "", "", "", ""}},
       true,
       "PARTITION BY LINEAR KEY ()\n(PARTITION `a`,\n PARTITION `b`)"},
      {"subpartitions with the server's names",
       {{"p0", "p0sp0", "RANGE", "HASH", "year(`d`)", "to_days(`d`)", "2000", ""},
        {"p0", "p0sp1", "RANGE", "HASH", "year(`d`)", "to_days(`d`)", "2000", ""},
        {"p1", "p1sp0", "RANGE", "HASH", "year(`d`)", "to_days(`d`)", "MAXVALUE", ""},
        {"p1", "p1sp1", "RANGE", "HASH", "year(`d`)", "to_days(`d`)", "MAXVALUE", ""}},
       true,
       "PARTITION BY RANGE (year(`d`))\nSUBPARTITION BY HASH (to_days(`d`))\nSUBPARTITIONS 2\n"
       "(PARTITION `p0` VALUES LESS THAN (2000),\n PARTITION `p1` VALUES LESS THAN MAXVALUE)"},
      {"named subpartitions",
       {{"p0", "s`0", "LIST", "KEY", "`a`", "`b`", "1", ""}, {"p0", "s1", "LIST", "KEY", "`a`", "`b`", "1", ""}},
       false,
       "PARTITION BY LIST (`a`)\nSUBPARTITION BY KEY (`b`)\n"
       "(PARTITION `p0` VALUES IN (1) (SUBPARTITION `s``0`, SUBPARTITION `s1`))"},
      {"system versioning", {{"p0", "", "SYSTEM_TIME", "", "", "", "", ""}}, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MySQLCatalogue::partition_clause(c.rows, c.mariadb, quote), c.clause) << c.name;
}

TEST(MySQLCatalogue, DeclarationWords) {
  EXPECT_EQ(MySQLCatalogue::parameter_name("p_id"), "p_id");
  EXPECT_EQ(MySQLCatalogue::parameter_name("the id"), "`the id`");
  EXPECT_EQ(MySQLCatalogue::parameter_name("a`b"), "`a``b`");
  // A name of digits alone needs backticks, as it would otherwise read as a number.
  EXPECT_EQ(MySQLCatalogue::parameter_name("123"), "`123`");
  // MariaDB quotes a composite interval value itself, MySQL does not.
  EXPECT_EQ(MySQLCatalogue::interval_value("1"), "1");
  EXPECT_EQ(MySQLCatalogue::interval_value("1:30"), "'1:30'");
  // A value that already has its quotes is left as it is, so both servers' forms end up the same.
  EXPECT_EQ(MySQLCatalogue::interval_value("'1:30'"), "'1:30'");
  EXPECT_EQ(MySQLCatalogue::interval_value("1 2:03"), "'1 2:03'");
}

TEST(MySQLCatalogue, ServerTells) {
  EXPECT_TRUE(MySQLCatalogue::is_mariadb("10.11.6-MariaDB-0+deb12u1"));
  EXPECT_FALSE(MySQLCatalogue::is_mariadb("8.0.36"));
  auto version = MySQLCatalogue::parse_version("8.0.15-log");
  EXPECT_EQ(version.major, 8);
  EXPECT_EQ(version.minor, 0);
  EXPECT_EQ(version.patch, 15);
  // A text without a leading number is told by read being 0, not by the version numbers.
  EXPECT_EQ(MySQLCatalogue::parse_version("beta").read, 0);
  EXPECT_EQ(MySQLCatalogue::split_account("app@%", false), (std::pair<std::string, std::string>{"app", "%"}));
  // The split is at the last @, since a user name may contain one itself.
  EXPECT_EQ(MySQLCatalogue::split_account("a@b@c", false), (std::pair<std::string, std::string>{"a@b", "c"}));
  // A MariaDB role has no host; elsewhere a name without one stands for any host.
  EXPECT_EQ(MySQLCatalogue::split_account("reader", true), (std::pair<std::string, std::string>{"reader", ""}));
  EXPECT_EQ(MySQLCatalogue::split_account("reader", false), (std::pair<std::string, std::string>{"reader", "%"}));
}

}  // namespace
}  // namespace mysql_catalogue_test
