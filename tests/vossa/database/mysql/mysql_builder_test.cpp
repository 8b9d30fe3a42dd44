/*
 * Checks the SQL text that MySQLBuilder writes for model objects built in memory: tables, views,
 * triggers, events, routines, databases and their patches and drops. A test fills an object
 * through its setters, gets a builder for a server version from builder_for, and compares the
 * result with literal SQL, so spaces and line breaks count. The version string picks the MariaDB
 * or the MySQL wording, and many cases run the same object through both. The *_statements methods
 * return a list without closing semicolons, while build_create, build_patch and build_delete
 * return one text with them. A patch needs Patcher::diff_model to run first on the original and
 * the edited copy, and again after each further edit.
 */
#include "vossa/supports/database/mysql/mysql_builder.hpp"

#include <gtest/gtest.h>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "tests/vossa/database/mysql/mysql_builder_test_support.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace mysql_builder_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::model::transform::Patcher;
using orvandel::vossa::supports::database::mysql::MySQLBuilder;
namespace text = orvandel::vossa::supports::database::builder_text;

using namespace orvandel::tests::mysql_builder;

// ---- columns -----------------------------------------------------------------------------------

struct ColumnCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores, as GoogleTest demands.
  std::string name;
  // Receives a new column already named "c" and sets only the properties the case is about; the
  // rest stay at their defaults, which is why a column never told otherwise comes out as NULL.
  std::function<void(MetaColumn&)> set;
  // The expected column definition alone, without the indentation and the CREATE TABLE text that
  // the test puts round it.
  std::string clause;
  // Cases that leave this out expect the MariaDB wording; those whose text differs on MySQL name
  // MYSQL as their last value.
  const char* version = MARIADB;
};

// Holds no state: it exists to hand one ColumnCase to each run of the test below.
class ColumnClauseTest : public ::testing::TestWithParam<ColumnCase> {};

// Puts the case's column alone into the table `shop`.`t` and compares the whole statement, not
// just a part of it. A stray option or constraint after the column would therefore fail the case
// as surely as a wrong clause.
TEST_P(ColumnClauseTest, WritesTheDefinition) {
  const auto& c = GetParam();
  auto table = new_table();
  auto column = table->new_column("c", 0);
  c.set(*column);
  std::string sql = create_table(*builder_for(c.version), *table);
  EXPECT_EQ(sql, "CREATE TABLE IF NOT EXISTS `shop`.`t` (\n    " + c.clause + "\n)");
}

// The cases fix the order inside a clause: type, size, UNSIGNED, character set and collation,
// generated expression, NULL or NOT NULL, default, ON UPDATE, AUTO_INCREMENT, comment. How a
// default is quoted depends on the type: "-5" on an int stays bare, "a" on an enum becomes 'a',
// and b'101' on a bit column is kept as a bit literal. The lambda at the end names each test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnClauseTest,
    ::testing::Values(
        ColumnCase{"varchar_without_length", [](MetaColumn& c) { c.set_raw_type("varchar"); }, "`c` varchar(32) NULL"},
        // A geometry keeps its spatial reference system, in each server's words.
        ColumnCase{
            "geometry_srid",
            [](MetaColumn& c) { c.set_raw_type("point"), c.set_not_null(true), c.set_attribute("SRID", "4326"); },
            "`c` point REF_SYSTEM_ID=4326 NOT NULL"},
        ColumnCase{
            "geometry_srid_mysql",
            [](MetaColumn& c) { c.set_raw_type("point"), c.set_not_null(true), c.set_attribute("SRID", "4326"); },
            "`c` point SRID 4326 NOT NULL", MYSQL},
        ColumnCase{"varchar", [](MetaColumn& c) { c.set_raw_type("varchar"), c.set_length(100); },
                   "`c` varchar(100) NULL"},
        // The TEXT family takes no size: TEXT(255) would be a TINYTEXT.
        ColumnCase{"text", [](MetaColumn& c) { c.set_raw_type("text"), c.set_length(65535); }, "`c` text NULL"},
        ColumnCase{"int", [](MetaColumn& c) { c.set_raw_type("int"); }, "`c` int NULL"},
        ColumnCase{"int_width", [](MetaColumn& c) { c.set_raw_type("tinyint"), c.set_length(1); },
                   "`c` tinyint(1) NULL"},
        ColumnCase{
            "decimal",
            [](MetaColumn& c) { c.set_raw_type("decimal"), c.set_length(10), c.set_scale(2), c.set_is_unsigned(true); },
            "`c` decimal(10,2) UNSIGNED NULL"},
        ColumnCase{"decimal_unknown_size", [](MetaColumn& c) { c.set_raw_type("decimal"); }, "`c` decimal NULL"},
        // The catalogue gives a plain FLOAT no size, a result column a scale of 31; FLOAT(12,0) is
        // declared so and kept so.
        ColumnCase{"plain_float", [](MetaColumn& c) { c.set_raw_type("float"); }, "`c` float NULL"},
        ColumnCase{"result_float", [](MetaColumn& c) { c.set_raw_type("float"), c.set_length(12), c.set_scale(31); },
                   "`c` float NULL"},
        ColumnCase{"float_12_0", [](MetaColumn& c) { c.set_raw_type("float"), c.set_length(12); },
                   "`c` float(12,0) NULL"},
        ColumnCase{"sized_type_kept", [](MetaColumn& c) { c.set_raw_type("VARCHAR(20)"); }, "`c` VARCHAR(20) NULL"},
        ColumnCase{"datetime_fraction",
                   [](MetaColumn& c) {
                     // On a datetime the scale is the number of fraction digits. The same 3 has to
                     // reappear in ON UPDATE CURRENT_TIMESTAMP(3), since the server refuses a
                     // column whose fraction differs from that of its automatic update.
                     c.set_raw_type("datetime"), c.set_scale(3), c.set_not_null(true);
                     // The default is written as given, lower case included, because a time
                     // function on a time column is a value and not text.
                     c.set_default_value("current_timestamp(3)"), c.set_update_timestamp(true);
                   },
                   "`c` datetime(3) NOT NULL DEFAULT current_timestamp(3) ON UPDATE CURRENT_TIMESTAMP(3)"},
        ColumnCase{
            "enum",
            [](MetaColumn& c) { c.set_raw_type("enum"), c.set_enum_values("'a','b'"), c.set_default_value("a"); },
            "`c` enum('a','b') NULL DEFAULT 'a'"},
        // The server refuses NOT NULL with DEFAULT NULL: a nullable column made NOT NULL loses it.
        ColumnCase{"not_null_drops_a_null_default",
                   [](MetaColumn& c) { c.set_raw_type("int"), c.set_not_null(true), c.set_default_value("NULL"); },
                   "`c` int NOT NULL"},
        ColumnCase{"not_null_drops_a_null_expression_default",
                   [](MetaColumn& c) {
                     // TEXT defaults are commonly expressions, so the NULL is tried again with the
                     // expression mark.
                     c.set_raw_type("text"), c.set_not_null(true), c.set_default_value("NULL");
                     // The mark alone must not save the default: NULL as an expression is still no
                     // default for a NOT NULL column, and the clause is dropped just as in the
                     // case before.
                     c.set_attribute("DEFAULT_EXPRESSION", "true");
                   },
                   "`c` text NOT NULL"},
        ColumnCase{"empty_string_default",
                   [](MetaColumn& c) { c.set_raw_type("char"), c.set_length(2), c.set_default_value("EMPTY STRING"); },
                   "`c` char(2) NULL DEFAULT ''"},
        // Files written by earlier versions carry the marker misspelt.
        ColumnCase{"empty_string_default_as_once_spelt",
                   [](MetaColumn& c) { c.set_raw_type("char"), c.set_length(2), c.set_default_value("EMPYT STRING"); },
                   "`c` char(2) NULL DEFAULT ''"},
        ColumnCase{"string_default_escaped",
                   [](MetaColumn& c) { c.set_raw_type("varchar"), c.set_length(9), c.set_default_value("it's \\ x"); },
                   "`c` varchar(9) NULL DEFAULT 'it\\'s \\\\ x'"},
        // A time function is a value only on a time column; elsewhere it is text.
        ColumnCase{"time_function_on_text",
                   [](MetaColumn& c) { c.set_raw_type("varchar"), c.set_length(20), c.set_default_value("NOW()"); },
                   "`c` varchar(20) NULL DEFAULT 'NOW()'"},
        ColumnCase{"number_default", [](MetaColumn& c) { c.set_raw_type("int"), c.set_default_value("-5"); },
                   "`c` int NULL DEFAULT -5"},
        ColumnCase{"bit_default",
                   [](MetaColumn& c) { c.set_raw_type("bit"), c.set_length(3), c.set_default_value("b'101'"); },
                   "`c` bit(3) NULL DEFAULT b'101'"},
        ColumnCase{"expression_default_mariadb",
                   [](MetaColumn& c) {
                     // Without the mark on the next line, a function call on a varchar would be
                     // quoted, as 'NOW()' is in time_function_on_text.
                     c.set_raw_type("varchar"), c.set_length(36), c.set_default_value("uuid()");
                     // "true" says the default is an expression, so uuid() is written bare for
                     // MariaDB.
                     c.set_attribute("DEFAULT_EXPRESSION", "true");
                   },
                   "`c` varchar(36) NULL DEFAULT uuid()"},
        ColumnCase{"expression_default_mysql",
                   [](MetaColumn& c) {
                     // The same column as in the MariaDB case; only the version differs.
                     c.set_raw_type("varchar"), c.set_length(36), c.set_default_value("uuid()");
                     // MySQL accepts a function call as a default only inside parentheses, so
                     // uuid() becomes (uuid()).
                     c.set_attribute("DEFAULT_EXPRESSION", "true");
                   },
                   "`c` varchar(36) NULL DEFAULT (uuid())", MYSQL},
        ColumnCase{"hex_default_mysql",
                   [](MetaColumn& c) {
                     // A hexadecimal literal is a constant, although the next line marks it as an
                     // expression.
                     c.set_raw_type("varbinary"), c.set_length(8), c.set_default_value("0x616263");
                     // The parentheses MySQL needs round uuid() are therefore left off here: the
                     // mark does not wrap every default, only those that are not plain literals.
                     c.set_attribute("DEFAULT_EXPRESSION", "true");
                   },
                   "`c` varbinary(8) NULL DEFAULT 0x616263", MYSQL},
        ColumnCase{"null_text_default",
                   [](MetaColumn& c) {
                     // The word NULL can be the null value or four letters of text, and the value
                     // alone cannot tell which.
                     c.set_raw_type("varchar"), c.set_length(4), c.set_default_value("NULL");
                     // "false" settles it as text, so it is quoted as 'NULL'. Without the
                     // attribute the same word counts as the null value, as in
                     // not_null_drops_a_null_default.
                     c.set_attribute("DEFAULT_EXPRESSION", "false");
                   },
                   "`c` varchar(4) NULL DEFAULT 'NULL'"},
        ColumnCase{"not_null_keeps_a_null_text_default",
                   [](MetaColumn& c) {
                     // The counterpart of not_null_drops_a_null_default: the column is NOT NULL
                     // and its default reads NULL.
                     c.set_raw_type("varchar"), c.set_length(4), c.set_not_null(true), c.set_default_value("NULL");
                     // Because the mark makes it text, the default is kept and quoted; dropping it
                     // would lose a real value of the column.
                     c.set_attribute("DEFAULT_EXPRESSION", "false");
                   },
                   "`c` varchar(4) NOT NULL DEFAULT 'NULL'"},
        ColumnCase{"generated_mariadb",
                   [](MetaColumn& c) {
                     // is_generated_always adds the words GENERATED ALWAYS; the MySQL case below
                     // sets is_virtual instead and gets a bare AS.
                     c.set_raw_type("int"), c.set_expression("`a` + 1"), c.set_is_generated_always(true);
                     // The column is NOT NULL, yet the MariaDB clause ends at STORED: MariaDB
                     // takes no NOT NULL on a generated column.
                     c.set_virtual_type("STORED"), c.set_not_null(true);
                   },
                   "`c` int GENERATED ALWAYS AS (`a` + 1) STORED"},
        ColumnCase{"generated_mysql",
                   [](MetaColumn& c) {
                     // The expression is given without outer parentheses; the builder adds them,
                     // giving AS (`a` + 1).
                     c.set_raw_type("int"), c.set_expression("`a` + 1"), c.set_is_virtual(true);
                     // Unlike MariaDB, MySQL allows NOT NULL on a generated column, and it has to
                     // follow VIRTUAL.
                     c.set_virtual_type("VIRTUAL"), c.set_not_null(true);
                   },
                   "`c` int AS (`a` + 1) VIRTUAL NOT NULL", MYSQL},
        ColumnCase{"virtual_without_an_expression_yet",
                   [](MetaColumn& c) {
                     // No expression is set, so there is nothing to put after AS. The column is
                     // written as an ordinary varchar instead of an incomplete generated clause.
                     c.set_raw_type("varchar"), c.set_length(20), c.set_is_virtual(true), c.set_virtual_type("VIRTUAL");
                   },
                   "`c` varchar(20) NULL"},
        ColumnCase{"charset_and_comment",
                   [](MetaColumn& c) {
                     // The character set and collation belong to the type, so they stand before
                     // NULL.
                     c.set_raw_type("text"), c.set_charset("utf8mb4"), c.set_collation("utf8mb4_bin");
                     // The comment goes last with its quote escaped, and an auto_increment of
                     // false writes nothing.
                     c.set_comment("it's"), c.set_auto_increment(false);
                   },
                   "`c` text CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL COMMENT 'it\\'s'"},
        ColumnCase{"auto_increment",
                   [](MetaColumn& c) { c.set_raw_type("bigint"), c.set_not_null(true), c.set_auto_increment(true); },
                   "`c` bigint NOT NULL AUTO_INCREMENT"}),
    [](const auto& info) { return info.param.name; });

// The word "whatever" is no SQL type and no part of it reaches the statement, so the INTEGER(11)
// UNSIGNED expected here cannot come from copying it.
TEST(MySQLBuilderTest, TypesFromCodesWithoutRawTypes) {
  auto table = new_table();
  add_column(*table, "n", "whatever", 11, 10);
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*table, false).front(),
            "CREATE TABLE IF NOT EXISTS `shop`.`t` (\n    `n` INTEGER(11) UNSIGNED NULL\n)");
}

// ---- keys, constraints and options -------------------------------------------------------------

TEST(MySQLBuilderTest, WritesKeysConstraintsOptionsAndTriggers) {
  // One table carries nearly every kind of table clause, so that the order of the clauses is
  // checked along with their text: columns, primary key, indexes, foreign keys, checks, then the
  // options after the closing bracket.
  auto table = new_table("order_items");
  auto a = add_column(*table, "order_id", "int");
  auto b = add_column(*table, "line", "int");
  // The primary key follows the ordinals and not the order of the columns: `order_id` comes first
  // in the table but has ordinal 2.
  a->set_is_primary_key(true), a->set_primary_ordinal(2);
  // With ordinal 1 `line` leads the key, and its order of 2 is written as DESC, giving PRIMARY KEY
  // (`line` DESC, `order_id`).
  b->set_is_primary_key(true), b->set_primary_ordinal(1), b->set_primary_order(2);
  add_column(*table, "note", "text");

  auto unique = MetaIndex::create_with_names("shop", "shop", "order_items", "uq_note");
  unique->set_kind("UNIQUE");
  // Index columns come as text with an optional prefix length and direction. The builder quotes
  // just the name, so "note(10) ASC" becomes `note`(10) ASC, and a name already in backquotes is
  // not quoted twice.
  unique->set_columns({"note(10) ASC", "`line` DESC"});
  unique->set_method("BTREE");
  unique->set_comment("one's");
  auto fulltext = MetaIndex::create_with_names("shop", "shop", "order_items", "ft_note");
  fulltext->set_method("FULLTEXT");
  fulltext->set_columns({"note"});
  // Each server has its own word for this: IGNORED on MariaDB, INVISIBLE on MySQL.
  fulltext->set_attribute("VISIBLE", "false");
  // An index still without a column is no clause (the statement below holds none).
  auto unfinished = MetaIndex::create_with_names("shop", "shop", "order_items", "ix_new");
  // A blank entry counts as no column, although the list itself is not empty.
  unfinished->set_columns({" "});
  // The fourth index has neither a name nor columns and must vanish from the statement too,
  // without leaving a stray comma.
  table->get_indexes() = {unique, fulltext, unfinished,
                          MetaIndex::create_with_names("shop", "shop", "order_items", "")};

  // One key over two columns, loaded as one object per column.
  for (auto [local, refer] : {std::pair{"order_id", "id"}, std::pair{"line", "line"}}) {
    // Both objects bear the name fk_order, and that shared name is what joins them. Their columns
    // are paired in the order of the objects: `order_id` with `id`, then `line` with `line`, in a
    // single CONSTRAINT clause.
    auto key = MetaForeignKey::create_with_names("shop", "shop", "fk_order");
    key->set_local_columns(local);
    // The table's own schema, so the target is written as plain `orders`; fk_note below refers to
    // another schema and gets `archive`.`notes`.
    key->set_refer_schema("shop");
    key->set_refer_table("orders");
    key->set_refer_columns(refer);
    key->set_delete_action("CASCADE");
    // The text is not one of the known referential actions, so no ON UPDATE clause is written at
    // all. The valid delete action beside it still gives ON DELETE CASCADE.
    key->set_update_action("RESTRICT; DROP TABLE x");
    table->get_constraints().push_back(key);
  }
  auto other = MetaForeignKey::create_with_names("shop", "shop", "fk_note");
  other->set_local_columns("note");
  other->set_refer_schema("archive");
  other->set_refer_table("notes");
  other->set_refer_columns("text");
  // NONE stands for no match method, and no MATCH clause appears.
  other->set_match_method("NONE");
  table->get_constraints().push_back(other);
  auto check = MetaCheck::create_with_names("shop", "shop", "ck_line", "`line` > 0");
  // MariaDB has no NOT ENFORCED, so its statement shows a plain check; MySQL writes the words.
  check->set_enforced(false);
  table->get_constraints().push_back(check);
  // Named after the column `note`, which is how the builder finds the column that the check
  // belongs to.
  auto column_check = MetaCheck::create_with_names("shop", "shop", "note", "json_valid(`note`)");
  // With this level MariaDB writes the check inside the column's own line and without its name;
  // MySQL writes it as a table constraint called `note`.
  column_check->set_attribute("LEVEL", "Column");
  table->get_constraints().push_back(column_check);

  table->set_attribute("ENGINE", "InnoDB");
  table->set_attribute("COLLATE", "utf8mb4_bin");
  table->set_attribute("CHARACTER SET", "utf8mb4");
  // A counter of 0 carries no information and is left out of the options.
  table->set_attribute("AUTO_INCREMENT", "0");
  table->set_attribute("PARTITIONED", "");
  // Not a single plain word, so the whole option is dropped and not just the part after DYNAMIC.
  table->set_attribute("ROW_FORMAT", "DYNAMIC) ENGINE=x");
  // An attribute that is no table option must not leak into the statement. Those that are kept
  // come in the builder's order, character set and collation first, not in the order set here.
  table->set_attribute("__name__", "x");
  table->set_comment("lines");
  // The trigger gets no target of its own: the table that holds it supplies `shop`.`order_items`.
  // Its body is one statement ending in a semicolon and is wrapped in BEGIN and END.
  auto trigger = MetaTrigger::create_with_body("shop", "shop", "trg", "SET NEW.line = NEW.line + 1;");
  trigger->set_timing("before");
  trigger->set_event("insert");
  // The account is split at the "@" and each half quoted by itself, giving 'app'@'%'.
  trigger->set_definer("app@%");
  table->get_triggers().push_back(trigger);

  auto mariadb = builder_for(MARIADB)->create_statements(*table, true);
  // ASSERT and not EXPECT, because the lines below index into the list and would read past its end
  // if it were shorter.
  ASSERT_EQ(mariadb.size(), 2u);
  EXPECT_EQ(mariadb[0],
            "CREATE TABLE IF NOT EXISTS `shop`.`order_items` (\n"
            "    `order_id` int NULL,\n"
            "    `line` int NULL,\n"
            "    `note` text NULL CHECK (json_valid(`note`)),\n"
            "    PRIMARY KEY (`line` DESC, `order_id`),\n"
            "    UNIQUE INDEX `uq_note` (`note`(10) ASC, `line` DESC) COMMENT 'one\\'s',\n"
            "    FULLTEXT INDEX `ft_note` (`note`) IGNORED,\n"
            "    CONSTRAINT `fk_order` FOREIGN KEY (`order_id`, `line`) REFERENCES `orders` (`id`, `line`) "
            "ON DELETE CASCADE,\n"
            "    CONSTRAINT `fk_note` FOREIGN KEY (`note`) REFERENCES `archive`.`notes` (`text`),\n"
            "    CONSTRAINT `ck_line` CHECK (`line` > 0)\n"
            ") DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin ENGINE=InnoDB COMMENT='lines'");
  EXPECT_EQ(mariadb[1],
            "CREATE DEFINER='app'@'%' TRIGGER `shop`.`trg` BEFORE INSERT ON `shop`.`order_items` FOR EACH ROW\n"
            "BEGIN\n  SET NEW.line = NEW.line + 1;\nEND");

  // MySQL 8 knows invisible indexes and unenforced checks, and keeps column checks with the table.
  std::string mysql = builder_for(MYSQL)->create_statements(*table, true).front();
  // For MySQL only the fragments that differ from the MariaDB statement are looked for.
  EXPECT_NE(mysql.find("FULLTEXT INDEX `ft_note` (`note`) INVISIBLE"), std::string::npos);
  EXPECT_NE(mysql.find("CONSTRAINT `ck_line` CHECK (`line` > 0) NOT ENFORCED"), std::string::npos);
  EXPECT_NE(mysql.find("CONSTRAINT `note` CHECK (json_valid(`note`))"), std::string::npos);
  // The engine's own method is left unsaid; another is written.
  table->set_attribute("ENGINE", "MEMORY");
  EXPECT_NE(create_table(*builder_for(MYSQL), *table).find("`line` DESC) USING BTREE COMMENT"), std::string::npos);
}

// ---- text form ---------------------------------------------------------------------------------

TEST(MySQLBuilderTest, TextFormEndsEveryStatement) {
  // The trigger body contains semicolons and a line comment, which must pass through untouched;
  // only the statements themselves gain a terminator, with a line break between them.
  auto table = new_table();
  add_column(*table, "a", "int");
  table->get_triggers().push_back(
      MetaTrigger::create_with_body("shop", "shop", "x", "BEGIN\n  SET @a = 1; -- one\nEND"));
  table->get_triggers().back()->set_timing("AFTER");
  table->get_triggers().back()->set_event("DELETE");
  EXPECT_EQ(builder_for(MARIADB)->build_create(*table, true),
            "CREATE TABLE IF NOT EXISTS `shop`.`t` (\n    `a` int NULL\n);\n"
            "CREATE TRIGGER `shop`.`x` AFTER DELETE ON `shop`.`t` FOR EACH ROW\nBEGIN\n  SET @a = 1; -- one\nEND;");
}

struct BodyCase {
  // The routine body as a user might have typed it, with stray spaces, a missing semicolon or none
  // of a block's framing.
  std::string body;
  // The number of statements at the outermost level; a whole BEGIN ... END or IF ... END IF counts
  // as one.
  int count;
  // The body as it has to stand in a CREATE statement.
  std::string written;
};

// Carries one BodyCase to each run and has no state of its own.
class RoutineBodyTest : public ::testing::TestWithParam<BodyCase> {};

// Tests the counting and the wrapping on the same text, since the count alone does not decide the
// result: "set new.c = 5 ;" counts as 1 and is still wrapped because of its closing semicolon,
// while "RETURN a + 1" also counts as 1 and stays bare.
TEST_P(RoutineBodyTest, KeepsOneStatementAndWrapsSeveral) {
  EXPECT_EQ(text::statement_count(GetParam().body), GetParam().count);
  EXPECT_EQ(text::routine_body(GetParam().body), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, RoutineBodyTest,
    ::testing::Values(BodyCase{"RETURN a + 1", 1, "RETURN a + 1"},
                      BodyCase{"  set new.c = 5 ; ", 1, "BEGIN\n  set new.c = 5 ;\nEND"},
                      BodyCase{"begin\n  select a; select 2;\nend", 1, "begin\n  select a; select 2;\nend"},
                      BodyCase{"lbl: BEGIN IF a THEN LEAVE lbl; END IF; END lbl", 1,
                               "lbl: BEGIN IF a THEN LEAVE lbl; END IF; END lbl"},
                      BodyCase{"IF a > 0 THEN SET b = 1; ELSE SET b = CASE WHEN c THEN 1 END; END IF", 1,
                               "IF a > 0 THEN SET b = 1; ELSE SET b = CASE WHEN c THEN 1 END; END IF"},
                      BodyCase{"SELECT 'a;b' INTO x; /* ; */ SELECT IF(x, 1, 2)", 2,
                               "BEGIN\n  SELECT 'a;b' INTO x; /* ; */ SELECT IF(x, 1, 2);\nEND"},
                      BodyCase{"WHILE i < 3 DO SET i = i + 1; END WHILE; SELECT REPEAT('a', 2);", 2,
                               "BEGIN\n  WHILE i < 3 DO SET i = i + 1; END WHILE; SELECT REPEAT('a', 2);\nEND"},
                      BodyCase{"BEGIN SELECT 1; END;", 1, "BEGIN SELECT 1; END"}, BodyCase{"", 0, "BEGIN\nEND"}));

// ---- views, triggers, events, indexes, routines ------------------------------------------------

TEST(MySQLBuilderTest, WritesViewsEventsIndexesAndTriggers) {
  // The objects here stand alone, outside any table or schema, so each has to name its own schema
  // and, where it has one, its target table.
  auto builder = builder_for(MARIADB);
  auto view = MetaView::create_with_names("shop", "shop", "v");
  // The surrounding blanks and the final semicolon must go, because WITH CASCADED CHECK OPTION is
  // added after the query and a semicolon would end the statement too early.
  view->set_definition("\n select `a` from `t` where `a` = 'x' ;\n");
  view->set_attribute("ALGORITHM", "MERGE");
  // A definer may come already quoted. It is unquoted first, so the doubled backquote becomes a
  // single one, and then quoted again as 'root'@'local`host'.
  view->set_attribute("DEFINER", "`root`@`local``host`");
  view->set_attribute("SECURITY", "INVOKER");
  view->set_attribute("CHECK", "CASCADED");
  // The query names `t` without a schema, so USE comes first to have it looked up in `shop`.
  EXPECT_EQ(builder->build_create(*view, true),
            "USE `shop`;\nCREATE ALGORITHM=MERGE DEFINER='root'@'local`host' SQL SECURITY INVOKER VIEW `shop`.`v` AS\n"
            "select `a` from `t` where `a` = 'x'\nWITH CASCADED CHECK OPTION;");

  auto event = MetaEvent::create_with_names("shop", "shop", "purge");
  event->set_definer("o'neil@%");
  event->set_schedule("EVERY 1 DAY STARTS '2024-01-01 00:00:00'");
  event->set_completion("NOT PRESERVE");
  // The state as the server's catalogue spells it; the statement needs DISABLE ON SLAVE instead.
  event->set_state("SLAVESIDE_DISABLED");
  event->set_comment("daily");
  // A single statement without a semicolon goes straight after DO, with no block round it.
  event->set_body("DELETE FROM t WHERE a < 0");
  EXPECT_EQ(builder->build_create(*event, true),
            "CREATE DEFINER='o\\'neil'@'%' EVENT IF NOT EXISTS `shop`.`purge`\n"
            "  ON SCHEDULE EVERY 1 DAY STARTS '2024-01-01 00:00:00'\n  ON COMPLETION NOT PRESERVE\n"
            "  DISABLE ON SLAVE\n  COMMENT 'daily'\n  DO DELETE FROM t WHERE a < 0;");
  // Made in the time zone of its schedule, the session's zone put back after it.
  event->set_attribute("TIME_ZONE", "+05:00");
  // The times in a schedule are read in the session's time zone, so the zone has to be set before
  // the event is made. Four statements result: save the zone, set the event's, create, restore.
  auto zoned = builder->create_statements(*event, true);
  ASSERT_EQ(zoned.size(), 4u);
  EXPECT_EQ(zoned[0], "SET @saved_time_zone = @@session.time_zone");
  EXPECT_EQ(zoned[1], "SET time_zone = '+05:00'");
  EXPECT_EQ(zoned[3], "SET time_zone = @saved_time_zone");

  auto index = MetaIndex::create_with_names("shop", "shop", "orders", "ix");
  index->set_kind("UNIQUE");
  // Four forms of an index column: a plain name, a name with prefix length and direction, a name
  // with blanks and a quote that is quoted as a whole, and an expression in brackets that is not
  // quoted as a name.
  index->set_columns({"a", "b(4) DESC", "it's a-b", "(`a` + 1) DESC"});
  index->set_attribute("ALGORITHM", "INPLACE");
  EXPECT_EQ(builder->build_create(*index, true),
            "CREATE UNIQUE INDEX `ix` ON `shop`.`orders` (`a`, `b`(4) DESC, `it's a-b`, (`a` + 1) DESC) "
            "ALGORITHM=INPLACE;");

  auto trigger = MetaTrigger::create_with_body("shop", "shop", "tr", "BEGIN\n  SET NEW.a = 1;\nEND");
  trigger->set_timing("BEFORE");
  trigger->set_event("UPDATE");
  // Without a table round it, the trigger knows its table only through this target.
  trigger->set_target("orders");
  trigger->set_order("FOLLOWS");
  // The name is given bare and quoted by the builder. The order clause must stand between FOR EACH
  // ROW and the body.
  trigger->set_order_trigger("first");
  EXPECT_EQ(builder->build_create(*trigger, true),
            "CREATE TRIGGER `shop`.`tr` BEFORE UPDATE ON `shop`.`orders` FOR EACH ROW FOLLOWS `first`\n"
            "BEGIN\n  SET NEW.a = 1;\nEND;");
}

// Covers stored functions, procedures and loadable functions, whose CREATE statements differ in
// parameters, characteristics and body.
TEST(MySQLBuilderTest, WritesRoutines) {
  auto function = MetaFunction::create_with_names("shop", "shop", "total");
  // A function's parameters take no direction, so "IN a INT" is written as a INT. The comma inside
  // DECIMAL(10,2) is part of the type and separates no parameters.
  function->get_parameters() = {"IN a INT", "b DECIMAL(10,2)"};
  function->set_return_type("decimal(10,2)");
  function->set_body("RETURN a * b");
  function->set_attribute("DEFINER", "root@localhost");
  function->set_attribute("DETERMINISTIC", "true");
  function->set_attribute("DATA_ACCESS", "READS SQL DATA");
  function->set_attribute("SECURITY", "INVOKER");
  function->set_comment("a's");
  EXPECT_EQ(builder_for(MYSQL)->build_create(*function, true),
            "CREATE DEFINER='root'@'localhost' FUNCTION `shop`.`total`(a INT, b DECIMAL(10,2)) RETURNS "
            "decimal(10,2)\n    DETERMINISTIC\n    READS SQL DATA\n    SQL SECURITY INVOKER\n    COMMENT 'a\\'s'\n"
            "RETURN a * b;");

  auto procedure = MetaProcedure::create_with_names("shop", "shop", "p");
  // Two statements need a block, and the empty parameter list still gets its brackets.
  procedure->set_body("SELECT 1; SELECT 2;");
  EXPECT_EQ(builder_for(MARIADB)->build_create(*procedure, true),
            "CREATE PROCEDURE `shop`.`p`()\nBEGIN\n  SELECT 1; SELECT 2;\nEND;");

  // A loadable function belongs to no schema, so its name is written without one, and it has a
  // library name in place of a body.
  auto loadable = MetaExternal::create_with_names("", "", "metaphon");
  loadable->set_return_type("string");
  loadable->set_attribute("SONAME", "udf.so");
  loadable->set_attribute("AGGREGATE", "true");
  EXPECT_EQ(builder_for(MARIADB)->build_create(*loadable, true),
            "CREATE AGGREGATE FUNCTION `metaphon` RETURNS STRING SONAME 'udf.so';");
}

// What the server kept as written stands in for the properties only while they still say the same.
TEST(MySQLBuilderTest, RoutinesKeepTheTextTheServerKept) {
  // Makes a fresh procedure that holds its parameters and body twice: as properties and as the
  // text the server kept. The two differ in case, blanks, the width of the integer and the
  // character set, yet must count as equal: `int(10) unsigned` matches INT UNSIGNED, and
  // varchar(5) matches VARCHAR(5) CHARSET latin1.
  auto read = [] {
    auto routine = MetaProcedure::create_with_names("shop", "shop", "p");
    routine->get_parameters() = {"IN `the id` int(10) unsigned", "INOUT n decimal(10,2)", "OUT note varchar(5)"};
    routine->set_attribute("PARAMETER_LIST",
                           "IN `the id` INT UNSIGNED,\n  INOUT n DECIMAL(10, 2), OUT note VARCHAR(5) CHARSET latin1");
    // The property holds the statements without their block, whereas BODY holds them inside begin
    // and end; that framing must not count as an edit.
    routine->set_body("UPDATE t SET a = 1;\n    SET n = n + 1;");
    routine->set_attribute("BODY", "begin\n    UPDATE t SET a = 1;\n    SET n = n + 1;\nend");
    return routine;
  };
  // The kept text is expected letter for letter, lower-case begin and line breaks in the parameter
  // list included.
  const std::string kept =
      "CREATE PROCEDURE `shop`.`p`(IN `the id` INT UNSIGNED,\n  INOUT n DECIMAL(10, 2), OUT note "
      "VARCHAR(5) CHARSET latin1)\nbegin\n    UPDATE t SET a = 1;\n    SET n = n + 1;\nend";
  // One edit of the procedure and the script that has to follow from it.
  struct Case {
    const char* name;
    std::function<void(MetaRoutine&)> edit;
    std::string script;
  };
  // The parameter list and the body are judged apart. Changing varchar(5) to varchar(6) rewrites
  // the whole list from the properties, so `the id` turns into int(10) unsigned as well, but the
  // kept body stays. A new body leaves the kept list alone.
  const Case cases[] = {
      {"as read", [](MetaRoutine&) {}, kept},
      {"a parameter's type", [](MetaRoutine& r) { r.get_parameters()[2] = "OUT note varchar(6)"; },
       "CREATE PROCEDURE `shop`.`p`(IN `the id` int(10) unsigned, INOUT n decimal(10,2), OUT note varchar(6))\n"
       "begin\n    UPDATE t SET a = 1;\n    SET n = n + 1;\nend"},
      {"a parameter's direction", [](MetaRoutine& r) { r.get_parameters()[1] = "IN n decimal(10,2)"; },
       "CREATE PROCEDURE `shop`.`p`(IN `the id` int(10) unsigned, IN n decimal(10,2), OUT note varchar(5))\n"
       "begin\n    UPDATE t SET a = 1;\n    SET n = n + 1;\nend"},
      {"a parameter less", [](MetaRoutine& r) { r.get_parameters().pop_back(); },
       "CREATE PROCEDURE `shop`.`p`(IN `the id` int(10) unsigned, INOUT n decimal(10,2))\n"
       "begin\n    UPDATE t SET a = 1;\n    SET n = n + 1;\nend"},
      {"the body", [](MetaRoutine& r) { r.set_body("SET n = 0;"); },
       "CREATE PROCEDURE `shop`.`p`(IN `the id` INT UNSIGNED,\n  INOUT n DECIMAL(10, 2), OUT note VARCHAR(5) CHARSET "
       "latin1)\nBEGIN\n  SET n = 0;\nEND"},
  };
  // Each turn starts from a new procedure, so one case's edit cannot reach the next.
  for (const auto& c : cases) {
    auto routine = read();
    c.edit(*routine);
    EXPECT_EQ(builder_for(MARIADB)->create_statements(*routine, true).front(), c.script) << c.name;
  }

  // A function's return type with its character set, while it is still that type.
  auto function = MetaFunction::create_with_names("shop", "shop", "f");
  function->get_parameters() = {"IN a int(11)"};
  // Equal to the property although it has no IN, no width and the longer name of the type, so a
  // INTEGER is what gets written.
  function->set_attribute("PARAMETER_LIST", "a INTEGER");
  function->set_return_type("varchar(20)");
  function->set_attribute("RETURNS", "varchar(20) CHARSET latin1 COLLATE latin1_bin");
  function->set_body("RETURN a");
  function->set_attribute("BODY", "RETURN a");
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*function, true).front(),
            "CREATE FUNCTION `shop`.`f`(a INTEGER) RETURNS varchar(20) CHARSET latin1 COLLATE latin1_bin\nRETURN a");
  // The kept RETURNS text now names another type and is ignored with its character set; the kept
  // parameter list still matches and stays.
  function->set_return_type("varchar(2)");
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*function, true).front(),
            "CREATE FUNCTION `shop`.`f`(a INTEGER) RETURNS varchar(2)\nRETURN a");
}

// Covers what a table loaded from a server carries beyond its plain properties: invisible columns,
// options the server filled in itself, partitions, column checks and ordered triggers.
TEST(MySQLBuilderTest, TablesKeepWhatTheServerKept) {
  auto table = new_table();
  auto id = add_column(*table, "id", "int");
  auto hidden = add_column(*table, "hidden", "int");
  hidden->set_attribute("INVISIBLE", "true");
  table->set_attribute("ENGINE", "Aria");
  table->set_attribute("ROW_FORMAT", "PAGE");
  table->set_attribute("AVG_ROW_LENGTH", "120");
  // Lists the options that were not written by the user, with their values. ROW_FORMAT still
  // equals its entry, PAGE, and is left out; AVG_ROW_LENGTH is 120 against 0 and is therefore
  // written.
  table->set_attribute("IMPLICIT_OPTIONS", "ROW_FORMAT=PAGE,AVG_ROW_LENGTH=0");
  // Goes after all other options on a line of its own, with its line break kept.
  table->set_attribute("PARTITION_BY", "PARTITION BY HASH (`id`)\nPARTITIONS 3");
  // A column's check goes with its column; one named after no column stays with the table.
  for (const char* name : {"hidden", "gone"}) {
    table->get_constraints().push_back(MetaCheck::create_with_names("shop", "shop", name, "1 = 1"));
    // Both checks claim the column level, but only `hidden` names a column of the table, so `gone`
    // falls back to a CONSTRAINT clause.
    table->get_constraints().back()->set_attribute("LEVEL", "Column");
  }
  // Two triggers of one timing and event, the second following the first.
  for (const char* name : {"first", "second"}) {
    auto trigger = MetaTrigger::create_with_body("shop", "shop", name, "SET NEW.id = 1;");
    trigger->set_timing("BEFORE");
    trigger->set_event("INSERT");
    trigger->set_target("t");
    // Matches the body property apart from its framing, so this text is written, tab included,
    // instead of a newly made block.
    trigger->set_attribute("BODY", "begin\n\tSET NEW.id = 1;\nend");
    table->get_triggers().push_back(trigger);
  }
  // Inside the table's script this order needs no clause: triggers of the same timing and event
  // run in the order they are made, and the first is made just before.
  table->get_triggers()[1]->set_order("FOLLOWS");
  table->get_triggers()[1]->set_order_trigger("first");

  auto statements = builder_for(MARIADB)->create_statements(*table, true);
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(
      statements[0],
      "CREATE TABLE IF NOT EXISTS `shop`.`t` (\n    `id` int NULL,\n    `hidden` int NULL INVISIBLE CHECK (1 = 1),\n"
      "    CONSTRAINT `gone` CHECK (1 = 1)\n) "
      "AVG_ROW_LENGTH=120 ENGINE=Aria\nPARTITION BY HASH (`id`)\nPARTITIONS 3");
  EXPECT_EQ(statements[2],
            "CREATE TRIGGER `shop`.`second` BEFORE INSERT ON `shop`.`t` FOR EACH ROW\nbegin\n\tSET NEW.id = 1;\nend");
  // Alone, the second trigger says whom it follows.
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*table->get_triggers()[1], true).front(),
            "CREATE TRIGGER `shop`.`second` BEFORE INSERT ON `shop`.`t` FOR EACH ROW FOLLOWS `first`\n"
            "begin\n\tSET NEW.id = 1;\nend");
  // Before MySQL 8.0.23 a column cannot be invisible.
  EXPECT_EQ(builder_for("8.0.22")->create_statements(*table, true).front().find("INVISIBLE"), std::string::npos);
}

// Walks one function through a series of edits, comparing it with the same untouched origin each
// time, so the changes add up from step to step.
TEST(MySQLBuilderTest, PatchesRoutines) {
  auto builder = builder_for(MARIADB);
  auto origin = MetaFunction::create_with_names("shop", "shop", "f");
  origin->set_return_type("int");
  origin->set_body("RETURN 1");
  origin->set_comment("old");
  auto edited = origin->clone_as<MetaFunction>();
  // build_patch is given just the edited copy, so the comparison has to be made before it. With no
  // difference found the patch is empty.
  Patcher::create()->diff_model(*origin, *edited);
  EXPECT_EQ(builder->build_patch(*edited, true), "");

  edited->set_comment("it's");
  edited->set_attribute("SECURITY", "INVOKER");
  // The comparison is repeated because the edits came after the last one.
  Patcher::create()->diff_model(*origin, *edited);
  // Security and comment can be altered in place, so the routine is neither dropped nor made
  // again.
  EXPECT_EQ(builder->build_patch(*edited, true),
            "ALTER FUNCTION `shop`.`f`\n    SQL SECURITY INVOKER\n    COMMENT 'it\\'s';");
  // The same comparison gives the same patch again.
  EXPECT_EQ(builder->build_patch(*edited, true),
            "ALTER FUNCTION `shop`.`f`\n    SQL SECURITY INVOKER\n    COMMENT 'it\\'s';");

  // A new body replaces the routine in one statement where the server can; elsewhere the loaded one
  // goes first. A new name is made before the old one goes.
  edited->set_body("RETURN 2");
  Patcher::create()->diff_model(*origin, *edited);
  // The part shared by both servers. It also holds the earlier security and comment changes,
  // because making the routine anew has to write all of its properties.
  const std::string created =
      "FUNCTION `shop`.`f`() RETURNS int\n    SQL SECURITY INVOKER\n    COMMENT 'it\\'s'\nRETURN 2";
  EXPECT_EQ(builder->patch_statements(*edited, true), (std::vector<std::string>{"CREATE OR REPLACE " + created}));
  EXPECT_EQ(builder_for(MYSQL)->patch_statements(*edited, true),
            (std::vector<std::string>{"DROP FUNCTION IF EXISTS `shop`.`f`", "CREATE " + created}));
  // The drop must still name `f`, the name in the origin, while the creation uses `g`.
  edited->set_name("g");
  Patcher::create()->diff_model(*origin, *edited);
  // Under a new name nothing stands in the way, so both servers get the same two statements.
  // Creating first means that a failing CREATE leaves the old routine in place when the script
  // stops there.
  for (const char* version : {MARIADB, MYSQL})
    EXPECT_EQ(builder_for(version)->patch_statements(*edited, true),
              (std::vector<std::string>{"CREATE FUNCTION `shop`.`g`() RETURNS int\n    SQL SECURITY INVOKER\n"
                                        "    COMMENT 'it\\'s'\nRETURN 2",
                                        "DROP FUNCTION IF EXISTS `shop`.`f`"}));
}

// Running a routine with the test values of its parameters: each value a literal of its type.
TEST(MySQLBuilderTest, CallsRoutinesWithTestValues) {
  // A function is called through SELECT, a procedure through CALL with user variables for the
  // parameters it writes back.
  auto builder = builder_for(MARIADB);
  struct Case {
    std::shared_ptr<MetaRoutine> routine;
    // Each is written as name, type and, after "=>", the test value.
    std::vector<std::string> parameters;
    std::string caller;
  };
  // In the `p w` case the IN value goes straight into the call, OUT and INOUT parameters become
  // user variables, and only INOUT is SET beforehand, since an OUT one brings no value in. The
  // final SELECT shows both under their own names, and it is missing where nothing is written
  // back. A value already in quotes, such as '0012', is not quoted again and keeps its zeros.
  const std::vector<Case> cases = {
      {MetaFunction::create_with_names("shop", "shop", "f"), {}, "SELECT `shop`.`f`();"},
      {MetaFunction::create_with_names("shop", "shop", "f"),
       {"a int => 5", "b varchar(20) => it's", "c decimal(10,2) => 1.50", "d int(10) unsigned => 7"},
       "SELECT `shop`.`f`(5, 'it\\'s', 1.50, 7);"},
      // A number column given text gets a literal, never bare text; NULL and empty values are NULL.
      {MetaFunction::create_with_names("shop", "shop", "f"),
       {"a int => 1; DROP TABLE t", "b int => null", "c date =>", "d char(3) => '0012'"},
       "SELECT `shop`.`f`('1; DROP TABLE t', NULL, NULL, '0012');"},
      {MetaProcedure::create_with_names("shop", "shop", "p w"),
       {"IN a int => 1", "OUT `b``x` varchar(9) =>", "INOUT c decimal(10,2) => 2.5"},
       "SET @`c` = 2.5;\nCALL `shop`.`p w`(1, @`b``x`, @`c`);\nSELECT @`b``x` AS `b``x`, @`c` AS `c`;"},
      {MetaProcedure::create_with_names("shop", "shop", "p"), {"IN a text => x"}, "CALL `shop`.`p`('x');"},
  };
  for (const auto& c : cases) {
    // The vector is const, but the routines behind its pointers are not, so their parameters can
    // still be filled in here.
    c.routine->get_parameters() = c.parameters;
    EXPECT_EQ(builder->build_caller(*c.routine), c.caller);
  }
  // A loadable function gets no caller text at all.
  EXPECT_EQ(builder->build_caller(*MetaExternal::create_with_names("", "", "udf")), "");
}

// A procedure's body runs as a block of its own on MariaDB, its parameters declared from their test
// values (an OUT one starts as NULL) and the written-back ones selected after it. MySQL runs no
// such block, and a function's RETURN runs nowhere but in a function.
TEST(MySQLBuilderTest, RunsAProceduresBodyWithItsParametersDeclared) {
  auto procedure = MetaProcedure::create_with_names("shop", "shop", "p");
  // One parameter of each direction. The IN one has a quote in its value and a blank in its name;
  // it is declared but not selected at the end, as only OUT and INOUT carry a result.
  procedure->get_parameters() = {"IN `a b` varchar(20) => it's", "OUT n int =>", "INOUT c decimal(10,2) => 2.5"};
  // The body already ends in a semicolon, so none is added: a second one would be an empty
  // statement inside the block.
  EXPECT_EQ(builder_for(MARIADB)->build_body_runner(*procedure, "BEGIN\n  SELECT `a b`;\nEND;\n"),
            "BEGIN NOT ATOMIC\n"
            "DECLARE `a b` varchar(20) DEFAULT 'it\\'s';\n"
            "DECLARE `n` int;\n"
            "DECLARE `c` decimal(10,2) DEFAULT 2.5;\n"
            "BEGIN\n  SELECT `a b`;\nEND;\n"
            "SELECT `n` AS `n`, `c` AS `c`;\n"
            "END");
  // A line comment at the end keeps the block's own end out of it.
  EXPECT_EQ(builder_for(MARIADB)->build_body_runner(*procedure, "SELECT 1 -- one"),
            "BEGIN NOT ATOMIC\nDECLARE `a b` varchar(20) DEFAULT 'it\\'s';\nDECLARE `n` int;\n"
            "DECLARE `c` decimal(10,2) DEFAULT 2.5;\nSELECT 1 -- one\n;\nSELECT `n` AS `n`, `c` AS `c`;\nEND");
  // An empty result tells the caller that the body cannot be run this way.
  EXPECT_EQ(builder_for("8.0.36")->build_body_runner(*procedure, "SELECT 1"), "");
  EXPECT_EQ(builder_for(MARIADB)->build_body_runner(*MetaFunction::create_with_names("shop", "shop", "f"), "RETURN 1"),
            "");
}

// Checks the DROP text for each kind of object, with IF EXISTS wherever it is expected; the index
// is the exception and names its table instead.
TEST(MySQLBuilderTest, DropsCarryTheirSchema) {
  auto builder = builder_for(MARIADB);
  struct Case {
    std::shared_ptr<MetaObject> object;
    std::string drop;
  };
  auto index = MetaIndex::create_with_names("shop", "shop", "orders", "ix");
  // A user is an account of two parts, so it is dropped as 'app'@'%'.
  auto user = MetaUser::create_with_names("", "", "app@%");
  // An empty host after the "@" is cut off, giving 'reader', whereas "ops@night" in the list below
  // keeps its "@" as part of the name.
  auto role = MetaRole::create_with_names("", "", "reader@");
  for (const auto& c : std::vector<Case>{
           // A role is dropped by its whole name, "@" and all.
           {MetaRole::create_with_names("", "", "ops@night"), "DROP ROLE IF EXISTS 'ops@night';"},
           {new_table("orders"), "DROP TABLE IF EXISTS `shop`.`orders`;"},
           {MetaView::create_with_names("shop", "shop", "v"), "DROP VIEW IF EXISTS `shop`.`v`;"},
           {index, "DROP INDEX `ix` ON `shop`.`orders`;"},
           {MetaTrigger::create_with_names("shop", "shop", "tr"), "DROP TRIGGER IF EXISTS `shop`.`tr`;"},
           {MetaEvent::create_with_names("shop", "shop", "e"), "DROP EVENT IF EXISTS `shop`.`e`;"},
           {MetaFunction::create_with_names("shop", "shop", "f"), "DROP FUNCTION IF EXISTS `shop`.`f`;"},
           {MetaProcedure::create_with_names("shop", "shop", "p"), "DROP PROCEDURE IF EXISTS `shop`.`p`;"},
           {MetaDatabase::create_with_name("shop"), "DROP DATABASE IF EXISTS `shop`;"},
           {user, "DROP USER IF EXISTS 'app'@'%';"},
           {role, "DROP ROLE IF EXISTS 'reader';"},
       })
    EXPECT_EQ(builder->build_delete(*c.object), c.drop);
  // A column has no CREATE statement of its own, so the text is empty; the same goes for a patch
  // of a schema on the next line.
  EXPECT_EQ(builder->build_create(*MetaColumn::create(), true), "");
  EXPECT_EQ(builder->build_patch(*MetaSchema::create_with_names("shop", "shop"), true), "");
}

// ---- databases and schemas ---------------------------------------------------------------------

TEST(MySQLBuilderTest, WritesASchemaInDependenceOrder) {
  // Builds a database whose tables and views are deliberately listed in an order that cannot be
  // run as it stands, then checks how the builder sorts them.
  auto database = MetaDatabase::create_with_name("shop");
  database->set_attribute("CHARACTER", "utf8mb4");
  database->set_attribute("COLLATE", "utf8mb4_bin");
  database->set_attribute("ENCRYPTION", "true");
  auto schema = database->append("shop");
  schema->set_filled(true);
  // Adds a filled table with an `id` column to the schema and, when refers is not empty, a foreign
  // key from `id` to that table's `id`. The key is named after the new table, so table "a" gets
  // fk_a.
  auto table_of = [&](const std::string& name, const std::string& refers) {
    auto table = new_table(name);
    add_column(*table, "id", "int");
    if (!refers.empty()) {
      auto key = MetaForeignKey::create_with_names("shop", "shop", "fk_" + name);
      key->set_local_columns("id");
      key->set_refer_table(refers);
      key->set_refer_columns("id");
      table->get_constraints().push_back(key);
    }
    table->set_filled(true);
    schema->get_tables().push_back(table);
  };
  table_of("a", "b");
  table_of("b", "a");  // a cycle: one key waits until both tables stand
  table_of("c", "");
  // An unfilled table is left out of the creation script: `c` has no statement among the eight
  // below. It is still dropped at the end of the test.
  schema->get_tables().back()->set_filled(false);
  auto v1 = MetaView::create_with_names("shop", "shop", "v1");
  // v1 reads v2 but is added before it, so the builder has to turn the two round when creating
  // them.
  v1->set_definition("select * from `v2`");
  auto v2 = MetaView::create_with_names("shop", "shop", "v2");
  v2->set_definition("select 1");
  for (auto& view : {v1, v2}) view->set_filled(true), schema->get_views().push_back(view);
  auto event = MetaEvent::create_with_names("shop", "shop", "e");
  event->set_schedule("EVERY 1 HOUR");
  event->set_body("DO 1");
  schema->get_events().push_back(event);

  auto statements = builder_for(MYSQL)->create_statements(*database, true);
  // The eight are the database, USE, tables `b` and `a`, views `v2` and `v1`, the event, and the
  // key held back from the cycle.
  ASSERT_EQ(statements.size(), 8u);
  EXPECT_EQ(statements[0],
            "CREATE DATABASE IF NOT EXISTS `shop` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin "
            "ENCRYPTION 'Y'");
  EXPECT_EQ(statements[1], "USE `shop`");
  // The lengths given to substr are those of the expected beginnings: this one is 44 characters up
  // to the first column's indentation.
  EXPECT_EQ(statements[2].substr(0, 44), "CREATE TABLE IF NOT EXISTS `shop`.`b` (\n    ");
  // `b` comes first, when `a` does not exist yet, so its key is missing here and added by the
  // ALTER TABLE at the very end. `a` can carry its own key inline, as `b` stands by then.
  EXPECT_EQ(statements[2].find("FOREIGN KEY"), std::string::npos);
  EXPECT_NE(statements[3].find("CONSTRAINT `fk_a` FOREIGN KEY (`id`) REFERENCES `b` (`id`)"), std::string::npos);
  EXPECT_EQ(statements[4].substr(0, 28), "CREATE VIEW `shop`.`v2` AS\ns");
  EXPECT_EQ(statements[5].substr(0, 27), "CREATE VIEW `shop`.`v1` AS\n");
  EXPECT_EQ(statements[6].substr(0, 38), "CREATE EVENT IF NOT EXISTS `shop`.`e`\n");
  EXPECT_EQ(statements[7], "ALTER TABLE `shop`.`b` ADD CONSTRAINT `fk_b` FOREIGN KEY (`id`) REFERENCES `a` (`id`)");
  // MariaDB has no database encryption option.
  EXPECT_EQ(builder_for(MARIADB)->create_statements(*database, true).front(),
            "CREATE DATABASE IF NOT EXISTS `shop` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");

  // The copy is edited and the original stays as the base of the comparison.
  auto edited = database->clone_as<MetaDatabase>();
  edited->set_attribute("COLLATE", "utf8mb4_general_ci");
  edited->set_attribute("READONLY", "true");
  Patcher::create()->diff_model(*database, *edited);
  // Only changed options are written, so the character set is not repeated, and the read-only
  // option appears for MySQL alone.
  EXPECT_EQ(builder_for(MARIADB)->build_patch(*edited, true), "ALTER DATABASE `shop` COLLATE utf8mb4_general_ci;");
  EXPECT_EQ(builder_for(MYSQL)->build_patch(*edited, true),
            "ALTER DATABASE `shop` COLLATE utf8mb4_general_ci READ ONLY 1;");
  // Dropping runs the other way round: the event first, then `v1` before the `v2` it reads, then
  // the tables.
  EXPECT_EQ(builder_for(MARIADB)->delete_statements(*schema),
            (std::vector<std::string>{"DROP EVENT IF EXISTS `shop`.`e`", "DROP VIEW IF EXISTS `shop`.`v1`",
                                      "DROP VIEW IF EXISTS `shop`.`v2`", "DROP TABLE IF EXISTS `shop`.`c`",
                                      "DROP TABLE IF EXISTS `shop`.`a`", "DROP TABLE IF EXISTS `shop`.`b`"}));
}

}  // namespace
}  // namespace mysql_builder_test
