/*
 * Compares the SQL text made by the plain SqlBuilder and by MySQLBuilder with exact strings; no
 * server takes part. Small helpers build column models, rows and schemas in memory, and a builder
 * turns them into names, literals or whole statements. Most expected statements name
 * `shop`.`item`, since the model helper sets that schema and table. An empty string as the result
 * means that there is nothing to run, while an SqlError means that the row cannot be tied to one
 * table.
 */
#include "vossa/supports/database/sql_builder.hpp"

#include <gtest/gtest.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/data_set_model.hpp"
#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_integer.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_numeric.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/exceptions/sql_error.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

namespace sql_builder_test {
namespace {

using namespace orvandel::model::data;
using namespace orvandel::model::meta;
using orvandel::vossa::contracts::database::SqlAction;
using orvandel::vossa::supports::database::SqlBuilder;
using orvandel::vossa::supports::database::mysql::MySQLBuilder;

TEST(SqlActionTest, NicksName) {
  EXPECT_EQ(to_string(SqlAction::DELETE), "delete");
  EXPECT_EQ(to_string(SqlAction::FEATURE), "feature");
}

TEST(SqlBuilderTest, QuotesNamesWithTheirQuoteDoubled) {
  SqlBuilder ansi;
  MySQLBuilder mysql;
  // The text is split at the separator, and a part that is exactly the wildcard stays bare: "t.*"
  // gives "t".* and not "t"."*", which would name a column called *.
  EXPECT_EQ(ansi.quote_id_full("t.*", ".", "*"), "\"t\".*");
  EXPECT_EQ(ansi.quote_id_names({"a\"b"}, "."), "\"a\"\"b\"");
  // An empty list of names gives empty text, unlike the empty full name at the end of this test,
  // which still comes out as a quoted empty name.
  EXPECT_EQ(mysql.quote_id_names({}, "."), "");
  EXPECT_EQ(mysql.quote_id_names({"a", "b"}, "."), "`a`.`b`");
  EXPECT_EQ(mysql.quote_id_full("x`y", ".", "*"), "`x``y`");
  EXPECT_EQ(mysql.quote_id_full("*.*", ".", "*"), "*.*");
  // Nothing after the last separator reads as the wildcard, so "shop." means everything in shop.
  // This holds only when a separator is there: the empty text below gets no star.
  EXPECT_EQ(mysql.quote_id_full("shop.", ".", "*"), "`shop`.*");
  EXPECT_EQ(mysql.quote_id_full("", "@", "*"), "``");
}

// One value to quote: the type code and raw text handed to quote_value, then the literal expected
// from each builder. The two expectations differ only where the dialects escape text differently.
struct LiteralCase {
  int code;
  std::string raw;
  std::string ansi;
  std::string mysql;
};

class QuoteValueTest : public ::testing::TestWithParam<LiteralCase> {};

// Both builders get the same code and text, so a change in the shared quoting shows up in both
// lines and a change in MySQL's escaping in the second alone.
TEST_P(QuoteValueTest, MakesTheLiteral) {
  const auto& c = GetParam();
  EXPECT_EQ(SqlBuilder().quote_value(c.code, c.raw), c.ansi);
  EXPECT_EQ(MySQLBuilder().quote_value(c.code, c.raw), c.mysql);
}

// The code chooses the form of the literal and the text may overrule it: under code 6, 42 stays
// bare but text that is no number is quoted. The text holding a zero byte needs its length given,
// or it would end at that byte: 9 bytes go in, and 11 come out of the plain builder with the two
// quotes. Code 38 turns decimal 10 into b'1010', code 32 turns the bytes of A' into hex 4127, and
// code 17 shortens 0.10000000149011612 to 0.1, which names the same single-precision number.
INSTANTIATE_TEST_SUITE_P(
    Codes, QuoteValueTest,
    ::testing::Values(LiteralCase{24, "O'Brien", "'O''Brien'", "'O\\'Brien'"}, LiteralCase{6, "42", "42", "42"},
                      LiteralCase{15, "-12.5e3", "-12.5e3", "-12.5e3"},
                      // Text that is not a number never goes in bare.
                      LiteralCase{6, "1; DROP TABLE t", "'1; DROP TABLE t'", "'1; DROP TABLE t'"},
                      LiteralCase{2, "true", "true", "true"}, LiteralCase{31, "0A1B", "X'0A1B'", "X'0A1B'"},
                      LiteralCase{32, "A'", "X'4127'", "X'4127'"}, LiteralCase{12, "red", "'red'", "'red'"},
                      LiteralCase{19, "", "''", "''"},
                      LiteralCase{24, std::string("a\\b\0c\n\r\x1a\"", 9), std::string("'a\\b\0c\n\r\x1a\"'", 11),
                                  "'a\\\\b\\0c\\n\\r\\Z\\\"'"},
                      LiteralCase{33, "NOW()", "NOW()", "NOW()"},
                      LiteralCase{29, "POINT(1 2)", "ST_GeomFromText('POINT(1 2)')", "ST_GeomFromText('POINT(1 2)')"},
                      LiteralCase{29, "SRID=3857;POINT(1 2)", "ST_GeomFromText('POINT(1 2)', 3857)",
                                  "ST_GeomFromText('POINT(1 2)', 3857)"},
                      LiteralCase{38, "10", "b'1010'", "b'1010'"},
                      LiteralCase{17, "0.10000000149011612", "0.1", "0.1"}));

TEST(SqlBuilderTest, BuildsStatementsFromArrays) {
  MySQLBuilder builder;
  // The values are finished literals, 'pen' with its quotes included, and go into the statement as
  // they are. Quoting is the caller's task here.
  EXPECT_EQ(builder.build_with_array("shop", "item", {"id", "name"}, {"7", "'pen'"}, SqlAction::INSERT, {}, {}),
            "INSERT INTO `shop`.`item`(`id`, `name`) VALUES(7, 'pen');");
  // The first two lists fill SET and the last two fill WHERE. A NULL in the condition becomes IS
  // NULL, because `note`=NULL is true for no row and the update would find nothing.
  EXPECT_EQ(builder.build_with_array("shop", "item", {"id", "name"}, {"7", "'pen'"}, SqlAction::UPDATE, {"id", "note"},
                                     {"7", "NULL"}),
            "UPDATE `shop`.`item` SET `id`=7, `name`='pen' WHERE `id`=7 AND `note` IS NULL;");
  EXPECT_EQ(builder.build_with_array("shop", "item", {}, {}, SqlAction::DELETE, {"id"}, {"7"}),
            "DELETE FROM `shop`.`item` WHERE `id`=7;");
  // Nothing ever changes every row of a table for want of a condition.
  EXPECT_EQ(builder.build_with_array("shop", "item", {"id"}, {"7"}, SqlAction::UPDATE, {}, {}), "");
  EXPECT_EQ(builder.build_with_array("shop", "item", {}, {}, SqlAction::DELETE, {}, {}), "");
  // SCHEMA and FEATURE are not row changes, so they give no statement even with columns and values
  // at hand.
  EXPECT_EQ(builder.build_with_array("shop", "item", {"id"}, {"7"}, SqlAction::SCHEMA, {}, {}), "");
  EXPECT_EQ(builder.build_with_array("shop", "item", {"id"}, {"7"}, SqlAction::FEATURE, {}, {}), "");
  // Two columns with one value cannot be paired, so the result is empty rather than a statement
  // with a value missing.
  EXPECT_EQ(builder.build_with_array("shop", "item", {"id", "name"}, {"7"}, SqlAction::INSERT, {}, {}), "");
}

// Makes an empty model of shop.item from pairs of column name and key flags. Each column starts as
// STRING; a test that needs another type sets it on the column afterwards.
Glib::RefPtr<TableModel> model_of(std::vector<std::pair<std::string, unsigned>> columns) {
  std::vector<ColumnPtr> list;
  for (auto& [name, flags] : columns) {
    auto column = ColumnModel::create_full(name, DataType::STRING);
    column->set_flags(flags);
    list.push_back(column);
  }
  auto model = TableModel::create_with_columns(list);
  model->set_schema("shop");
  model->set_entity("item");
  return model;
}

// The values are matched to the model's columns by position, so they must come in the same order.
// The version says what happened to the row and is ROW_UNCHANGED unless a test asks otherwise.
Glib::RefPtr<RowModel> row_of(std::vector<ValuePtr> values, int version = ROW_UNCHANGED) {
  return RowModel::create_with_values(std::move(values), version);
}

// Covers the choice of condition: the primary key first, then a unique key without NULL, then
// every column with LIMIT 1.
TEST(SqlBuilderTest, FindsARowByItsKey) {
  MySQLBuilder builder;
  auto keyed = model_of({{"id", COLUMN_PRIMARY_KEY}, {"code", COLUMN_UNIQUE_KEY}, {"name", 0}});
  auto row = row_of({ValueInteger::create(7, DataType::INT), ValueString::create("c1"), ValueNull::create()});
  // With a single row there is nothing to compare, so UPDATE writes every column, the key too. The
  // condition holds only `id`: `code` is unique as well, but the primary key is enough.
  EXPECT_EQ(builder.build_with_row(*keyed, *row, SqlAction::UPDATE),
            "UPDATE `shop`.`item` SET `id`=7, `code`='c1', `name`=NULL WHERE `id`=7;");
  EXPECT_EQ(builder.build_with_row(*keyed, *row, SqlAction::INSERT),
            "INSERT INTO `shop`.`item`(`id`, `code`, `name`) VALUES(7, 'c1', NULL);");

  // Without a primary key the unique one finds the row. In the fallback further down, LEFT(`name`,
  // 0) is an empty text in the column's own character set; joined to 'n' it brings the literal
  // into that set, so the two BINARY casts compare like bytes and not what the collation holds
  // equal.
  auto unique = model_of({{"code", COLUMN_UNIQUE_KEY}, {"name", 0}});
  EXPECT_EQ(builder.build_with_row(*unique, *row_of({ValueString::create("c1"), ValueString::create("n")}),
                                   SqlAction::DELETE),
            "DELETE FROM `shop`.`item` WHERE `code`='c1';");
  // A NULL in the unique key tells no row apart: every column, and one row at most.
  EXPECT_EQ(
      builder.build_with_row(*unique, *row_of({ValueNull::create(), ValueString::create("n")}), SqlAction::DELETE),
      "DELETE FROM `shop`.`item` WHERE `code` IS NULL AND `name`='n' AND CAST(CONCAT(`name`) AS "
      "BINARY)=CAST(CONCAT(LEFT(`name`, 0), 'n') AS BINARY) LIMIT 1;");
  // An edited row is found by the values it was read with and writes only the columns changed.
  EXPECT_EQ(builder.build_with_rows(
                *keyed, *row,
                *row_of({ValueInteger::create(8, DataType::INT), ValueString::create("c2"), ValueNull::create()})),
            "UPDATE `shop`.`item` SET `id`=8, `code`='c2' WHERE `id`=7;");
  // NULL and the empty text are different values: going from one to the other is a change and must
  // be written as ''.
  EXPECT_EQ(builder.build_with_rows(
                *keyed, *row,
                *row_of({ValueInteger::create(7, DataType::INT), ValueString::create("c1"), ValueString::create("")})),
            "UPDATE `shop`.`item` SET `name`='' WHERE `id`=7;");
  // A copy with equal values has no changed column, and so there is no statement to send.
  EXPECT_EQ(builder.build_with_rows(*keyed, *row, *row->clone()), "");
  auto plain = model_of({{"a", 0}, {"b", 0}});
  EXPECT_EQ(builder.build_with_row(*plain, *row_of({ValueBinary::create("\x01"), ValueString::create("x")}),
                                   SqlAction::UPDATE),
            "UPDATE `shop`.`item` SET `a`=X'01', `b`='x' WHERE `a`=X'01' AND `b`='x' AND CAST(CONCAT(`b`) AS "
            "BINARY)=CAST(CONCAT(LEFT(`b`, 0), 'x') AS BINARY) LIMIT 1;");
}

// A new row writes what was written into it; the server fills the rest, and the row is read back
// by its key, an AUTO_INCREMENT key left NULL by the number the server just gave it.
TEST(SqlBuilderTest, InsertsTheWrittenColumnsAndReadsTheRowBack) {
  MySQLBuilder builder;
  auto films = model_of({{"id", COLUMN_PRIMARY_KEY | COLUMN_AUTO_INCREMENT}, {"title", 0}, {"made", 0}});
  // The default is an expression, and the row below carries its text as an ordinary string value.
  // Written out, it would be the quoted text 'current_timestamp()' and not a time.
  films->get_columns()[2]->set_default(ColumnModel::Default{std::nullopt, "current_timestamp()"});
  auto row = row_of({ValueNull::create(), ValueString::create("it's"), ValueString::create("current_timestamp()")},
                    ROW_INSERTED);
  // The last argument holds one flag per column, true where something was written into it. Only
  // `title` is sent; `id` and `made` are left to the server although the row has an entry for
  // both.
  EXPECT_EQ(builder.build_insert(*films, *row, {false, true, false}),
            "INSERT INTO `shop`.`item`(`title`) VALUES('it\\'s');");
  // No written column still means a new row, made of defaults alone. This is a full statement and
  // not the empty result that an unchanged edit gives.
  EXPECT_EQ(builder.build_insert(*films, *row, {false, false, false}), "INSERT INTO `shop`.`item` () VALUES ();");
  // `id` is NULL in the row, so its number is known only to the server. LAST_INSERT_ID() belongs
  // to the session, so this must run on the connection that did the INSERT, before another INSERT
  // there generates a new number.
  EXPECT_EQ(builder.build_read_back(*films, *row, {false, true, false}),
            "SELECT `id`, `title`, `made` FROM `shop`.`item` WHERE `id`=LAST_INSERT_ID() LIMIT 1;");
  // A key the user gave, a composite and a string key are read back by their values.
  auto typed = row_of({ValueInteger::create(9, DataType::INT), ValueString::create("x"), ValueNull::create()});
  EXPECT_EQ(builder.build_read_back(*films, *typed, {true, true, false}),
            "SELECT `id`, `title`, `made` FROM `shop`.`item` WHERE `id`=9 LIMIT 1;");
  auto pair = model_of({{"a", COLUMN_PRIMARY_KEY}, {"b", COLUMN_PRIMARY_KEY}, {"n", 0}});
  EXPECT_EQ(builder.build_read_back(
                *pair, *row_of({ValueString::create("k"), ValueString::create("2"), ValueNull::create()}), {}),
            "SELECT `a`, `b`, `n` FROM `shop`.`item` WHERE `a`='k' AND `b`='2' LIMIT 1;");
  // No key, or a key the server works out from an expression: nothing finds the row.
  auto plain = model_of({{"a", 0}, {"b", 0}});
  EXPECT_EQ(builder.build_read_back(*plain, *row_of({ValueString::create("x"), ValueString::create("y")}), {}), "");
  // The key was not written (its flag is false) and its default is an expression, so the row holds
  // the text uuid() while the table holds the value made from it. A search for the text would miss
  // the row.
  auto made = model_of({{"uid", COLUMN_PRIMARY_KEY}, {"n", 0}});
  made->get_columns()[0]->set_default(ColumnModel::Default{std::nullopt, "uuid()"});
  EXPECT_EQ(
      builder.build_read_back(*made, *row_of({ValueString::create("uuid()"), ValueString::create("x")}), {false, true}),
      "");
}

// Columns as a result of `SELECT ... FROM shop.item` reports them: name shown, name in the table.
Glib::RefPtr<TableModel> result_of(std::vector<std::tuple<std::string, std::string, std::string, unsigned>> columns) {
  // Each tuple is the shown name, the table, the name in that table and the flags. The model is
  // first built from the shown names; the loop below then adds each column's origin by index,
  // which relies on model_of keeping the order.
  std::vector<std::pair<std::string, unsigned>> plain;
  for (auto& [name, table, original, flags] : columns) plain.emplace_back(name, flags);
  auto model = model_of(plain);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& [name, table, original, flags] = columns[i];
    // An empty table name marks a column that comes from no table, so its database is left empty
    // too.
    model->get_columns()[i]->set_database(table.empty() ? "" : "shop");
    model->get_columns()[i]->set_table(table);
    model->get_columns()[i]->set_original_name(original);
  }
  return model;
}

TEST(SqlBuilderTest, WritesTheColumnsAResultReadNotItsAliases) {
  MySQLBuilder builder;
  // SELECT id, name AS email, email AS name FROM item
  auto swapped =
      result_of({{"id", "item", "id", COLUMN_PRIMARY_KEY}, {"email", "item", "name", 0}, {"name", "item", "email", 0}});
  // The second value is shown under the name email but was read from the column `name`. Changing
  // Ann to Anna must therefore set `name`; going by the shown name would overwrite the e-mail
  // column.
  auto read = row_of({ValueString::create("1"), ValueString::create("Ann"), ValueString::create("a@x")});
  auto edited = row_of({ValueString::create("1"), ValueString::create("Anna"), ValueString::create("a@x")});
  EXPECT_EQ(builder.build_with_rows(*swapped, *read, *edited),
            "UPDATE `shop`.`item` SET `name`='Anna' WHERE `id`='1';");
  EXPECT_EQ(builder.build_with_row(*swapped, *read, SqlAction::INSERT),
            "INSERT INTO `shop`.`item`(`id`, `name`, `email`) VALUES('1', 'Ann', 'a@x');");

  // Rows that are not rows of one table are never written.
  for (const auto& model : {
           // In each model the first column is a sound key of item, so the refusal comes from the
           // second column alone.
           result_of({{"id", "item", "id", COLUMN_PRIMARY_KEY}, {"total", "", "", 0}}),          // an expression
           result_of({{"id", "item", "id", COLUMN_PRIMARY_KEY}, {"label", "tag", "label", 0}}),  // a join
           result_of({{"id", "item", "id", COLUMN_PRIMARY_KEY}, {"again", "item", "id", 0}}),    // read twice
       }) {
    auto row = row_of({ValueString::create("1"), ValueString::create("x")});
    // INSERT is refused like the other two: it has no condition to get wrong, but its columns
    // would still not be those of one table.
    for (auto action : {SqlAction::UPDATE, SqlAction::DELETE, SqlAction::INSERT})
      EXPECT_THROW(builder.build_with_row(*model, *row, action), orvandel::vossa::exceptions::SqlError);
  }
  // Without a table name there is nothing to address, even though the key is known.
  auto unnamed = model_of({{"id", COLUMN_PRIMARY_KEY}});
  unnamed->set_entity("");
  EXPECT_THROW(builder.build_with_row(*unnamed, *row_of({ValueString::create("1")}), SqlAction::DELETE),
               orvandel::vossa::exceptions::SqlError);
}

TEST(SqlBuilderTest, AKeylessRowIsFoundByEveryValueAsStored) {
  MySQLBuilder builder;
  // A FLOAT compares as the DOUBLE it is stored as, a BIT as its number, a geometry by its bytes.
  auto row = model_of({{"name", 0}, {"weight", 0}, {"bits", 0}, {"at", 0}});
  // The single-precision number nearest to 1.1 is 1.100000023841858 when widened to a double. A
  // condition of `weight`=1.1 would compare that with the double 1.1 and find no row, hence the
  // long number in the WHERE.
  row->get_columns()[1]->set_data_type(DataType::FLOAT);
  row->get_columns()[2]->set_data_type(DataType::BIT);
  row->get_columns()[3]->set_data_type(DataType::GEOMETRY);
  // The length is given because the value holds zero bytes, and a plain C string would stop at the
  // first one. Its 25 bytes come back as 50 hex digits in the condition. Only the text column gets
  // the extra BINARY comparison, since only there can a collation hold different values equal.
  const std::string point("\xE6\x10\0\0\x01\x01\0\0\0\0\0\0\0\0\0\xf0?\0\0\0\0\0\0\0@", 25);
  EXPECT_EQ(
      builder.build_with_row(
          *row,
          *row_of({ValueString::create("pen"), ValueNumeric::create(1.1, DataType::FLOAT),
                   value_from_stored(DataType::BIT, "\x01"), value_from_stored(DataType::GEOMETRY, point)}),
          SqlAction::DELETE),
      "DELETE FROM `shop`.`item` WHERE `name`='pen' AND CAST(CONCAT(`name`) AS BINARY)=CAST(CONCAT(LEFT(`name`, 0), "
      "'pen') AS BINARY) AND `weight`=1.100000023841858 AND `bits`=b'1' AND "
      "`at`=X'E61000000101000000000000000000F03F0000000000000040' LIMIT 1;");
  // What is written is the FLOAT as typed; only the condition holds its exact DOUBLE.
  EXPECT_EQ(builder.build_with_rows(
                *row,
                *row_of({ValueString::create("pen"), ValueNumeric::create(1.1, DataType::FLOAT),
                         value_from_stored(DataType::BIT, "\x01"), ValueNull::create(DataType::GEOMETRY)}),
                *row_of({ValueString::create("pen"), ivalue_factory(DataType::FLOAT, "5.3"),
                         value_from_stored(DataType::BIT, "\x01"), ValueNull::create(DataType::GEOMETRY)})),
            "UPDATE `shop`.`item` SET `weight`=5.3 WHERE `name`='pen' AND CAST(CONCAT(`name`) AS "
            "BINARY)=CAST(CONCAT(LEFT(`name`, 0), 'pen') AS BINARY) AND `weight`=1.100000023841858 AND "
            "`bits`=b'1' AND `at` IS NULL LIMIT 1;");
}

TEST(SqlBuilderTest, AGeneratedColumnIsNeverWritten) {
  MySQLBuilder builder;
  // `total` is worked out by the server, which refuses a value written into such a column. It must
  // therefore be missing from both the INSERT list and SET, while the columns on either side keep
  // their own values.
  auto model = model_of({{"id", COLUMN_PRIMARY_KEY}, {"total", COLUMN_GENERATED}, {"name", 0}});
  auto row = row_of({ValueString::create("1"), ValueString::create("9"), ValueString::create("pen")});
  EXPECT_EQ(builder.build_with_row(*model, *row, SqlAction::INSERT),
            "INSERT INTO `shop`.`item`(`id`, `name`) VALUES('1', 'pen');");
  EXPECT_EQ(builder.build_with_row(*model, *row, SqlAction::UPDATE),
            "UPDATE `shop`.`item` SET `id`='1', `name`='pen' WHERE `id`='1';");
  auto edited = row_of({ValueString::create("1"), ValueString::create("10"), ValueString::create("pen")});
  EXPECT_EQ(builder.build_with_rows(*model, *row, *edited), "") << "a changed generated value alone sets nothing";
}

TEST(SqlBuilderTest, PatchesAModelByRowVersions) {
  MySQLBuilder builder;
  auto model = model_of({{"id", COLUMN_PRIMARY_KEY}, {"name", 0}});
  // The version is set after append, and the order matters: the third row is built as unchanged
  // and left alone after append, yet an INSERT is expected for it, so append itself marks a row as
  // new.
  model->append(row_of({ValueString::create("1"), ValueString::create("a")}));
  model->get_row(0)->set_version(ROW_DELETED);
  model->append(row_of({ValueString::create("2"), ValueString::create("b")}));
  model->get_row(1)->set_version(ROW_UPDATED);
  model->append(row_of({ValueString::create("3"), ValueString::create("c")}));
  model->append(row_of({ValueString::create("4"), ValueString::create("d")}));
  model->get_row(3)->set_version(ROW_UNCHANGED);
  // One statement a line, in row order, each closed by a line break. The fourth row was set back
  // to unchanged and adds nothing.
  EXPECT_EQ(builder.patch_with_model(*model),
            "DELETE FROM `shop`.`item` WHERE `id`='1';\n"
            "UPDATE `shop`.`item` SET `id`='2', `name`='b' WHERE `id`='2';\n"
            "INSERT INTO `shop`.`item`(`id`, `name`) VALUES('3', 'c');\n");
  // A model without rows gives no statement.
  EXPECT_EQ(builder.build_with_model(*model_of({{"id", 0}}), SqlAction::INSERT), "");
}

// Makes a table of shop with one foreign key for each name in refers. The reference is held by
// name only, so the table referred to need not exist yet when this is called.
std::shared_ptr<MetaTable> table(const std::string& name, std::vector<std::string> refers = {}) {
  auto table = MetaTable::create_with_names("shop", "shop", name);
  for (const auto& refer : refers) {
    auto key = MetaForeignKey::create_with_names("shop", "shop", "fk_" + name + "_" + refer);
    key->set_refer_table(refer);
    table->get_constraints().push_back(key);
  }
  return table;
}

// Joins the table names with commas, so that a whole order can be compared as one string.
std::string names(const MetaSchema& schema) {
  std::string text;
  for (const auto& table : schema.get_tables()) text += (text.empty() ? "" : ",") + table->get_name();
  return text;
}

TEST(SqlBuilderTest, OrdersTablesByTheirReferences) {
  SqlBuilder builder;
  auto schema = MetaSchema::create_with_names("shop", "shop");
  schema->get_tables() = {table("orders", {"customers"}), table("items", {"orders", "products"}), table("customers"),
                          table("products"), table("notes", {"notes"})};
  builder.order_with_dependence(*schema, 3);
  // With 3 as the second argument this list stays as it was, although orders still stands before
  // the customers it refers to.
  EXPECT_EQ(names(*schema), "orders,items,customers,products,notes");
  builder.order_with_dependence(*schema, 0);
  // With 0 each table follows the ones it refers to: orders pulls customers in front of it, and
  // items, whose orders is already placed, pulls only products. The reference of notes to itself
  // moves nothing.
  EXPECT_EQ(names(*schema), "customers,orders,products,items,notes");

  // A cycle ends, every table stays once.
  schema->get_tables() = {table("a", {"b"}), table("b", {"c"}), table("c", {"a"}), table("d")};
  builder.order_with_dependence(*schema, 0);
  // a needs b, b needs c, and c needs a, which is already being placed; the walk stops there, so c
  // comes out first, then b, then a. No order could satisfy all three references.
  EXPECT_EQ(names(*schema), "c,b,a,d");
}

}  // namespace
}  // namespace sql_builder_test
