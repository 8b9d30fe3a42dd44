/*
 * Checks the text conversions behind the table pages: key parts, base types of columns, rows
 * carried as JSON and filters put into queries. The row test sends one object of each listed kind
 * through ITablePage and lets Patcher compare the copies with their source. The tests share no
 * state, so their order does not matter, and the connection in the last one is created but not
 * opened.
 */
#include <gtest/gtest.h>

#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/mysql/key_part.hpp"
#include "interface/objects/mysql/my_sql_page_column.hpp"
#include "interface/objects/pages/itable_page.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/transform/patcher.hpp"
#include "vossa/contracts/database/db_meta_type.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::table_pages_test {
namespace {

using mysql::KeyPart;
using orvandel::model::meta::DbObject;

TEST(KeyPartTest, ReadsAndWritesEverySpelling) {
  // The text goes through parse into name, length and order, and to_text must then give the
  // written form, which drops extra spaces and leading zeros.
  struct Case {
    std::string text;
    std::string name;
    long long length;
    std::string order;
    std::string written;
  };
  // Length 0 means that no length was given, and to_text then writes no brackets. A doubled
  // backtick inside a quoted name stands for one, so `we``ird`(3) has the name we`ird and is
  // doubled again when written. An order counts only as a word of its own, so "descent" stays a
  // name.
  const std::vector<Case> cases = {
      {"id", "id", 0, "", "id"},
      {"id(10) DESC", "id", 10, "DESC", "id(10) DESC"},
      {"  id (10) desc ", "id", 10, "desc", "id(10) desc"},
      {"id(010) ASC", "id", 10, "ASC", "id(10) ASC"},  // decimal, whatever the leading zero
      {"`my col` DESC", "my col", 0, "DESC", "`my col` DESC"},
      {"`we``ird`(3)", "we`ird", 3, "", "`we``ird`(3)"},
      {"descent", "descent", 0, "", "descent"},
      {"", "", 0, "", ""},
  };
  for (const auto& c : cases) {
    const KeyPart part = KeyPart::parse(c.text);
    EXPECT_EQ(part.name, c.name) << c.text;
    EXPECT_EQ(part.length, c.length) << c.text;
    EXPECT_EQ(part.order, c.order) << c.text;
    EXPECT_EQ(part.to_text(), c.written) << c.text;
  }
  // A comma inside backticks belongs to the name, and the space after a separating comma is
  // dropped.
  EXPECT_EQ(KeyPart::split("a(10) ASC, `b, c` DESC,d"), (std::vector<std::string>{"a(10) ASC", "`b, c` DESC", "d"}));
  // An empty list has no parts at all, rather than one part with an empty name.
  EXPECT_TRUE(KeyPart::split("").empty());
}

TEST(ColumnPageTest, DetailRowsMatchTheWholeBaseTypeInAnyCase) {
  // The base type ends before a space or bracket and is put in upper case, so "int unsigned" gives
  // INT; an empty type stays empty.
  for (const auto& [raw, base] : std::vector<std::pair<std::string, std::string>>{
           {"int", "INT"}, {"int unsigned", "INT"}, {"varchar(20)", "VARCHAR"}, {"TINYINT", "TINYINT"}, {"", ""}})
    EXPECT_EQ(mysql::MySQLPageColumn::base_type(raw), base) << raw;
}

// Every list kind travels through the clipboard text and comes back equal.
TEST(TablePageClipboardTest, RowsComeBackEqual) {
  auto column = orvandel::model::meta::MetaColumn::create_with_type("mood", 12, "enum");
  column->set_enum_values("'it''s','a,b'");
  column->set_not_null(true);
  column->set_length(9);
  // The largest unsigned 64-bit value, which neither a signed 64-bit integer nor a double can hold
  // exactly.
  column->set_primary_length(18446744073709551615ull);
  column->set_attribute("__name__", "feeling");
  auto index = orvandel::model::meta::MetaIndex::create_with_names("shop", "shop", "orders", "ix_total");
  index->set_columns({"total DESC", "`my col`(10)"});
  index->set_kind("UNIQUE");
  auto key = orvandel::model::meta::MetaForeignKey::create_with_names("shop", "shop", "fk_customer");
  key->set_local_columns("a,b");
  key->set_refer_schema("other");
  key->set_delete_action("CASCADE");
  auto check = orvandel::model::meta::MetaCheck::create_with_names("shop", "shop", "chk", "`total` > 0");
  check->set_enforced(false);
  // The line breaks of the body have to survive as escapes in the JSON text.
  auto trigger =
      orvandel::model::meta::MetaTrigger::create_with_body("shop", "shop", "trg", "BEGIN\n  SET @a = 1;\nEND");
  trigger->set_timing("BEFORE");
  const std::vector<std::pair<DbObject, std::shared_ptr<orvandel::model::meta::MetaObject>>> rows = {
      {DbObject::COLUMN, column},
      {DbObject::INDEX, index},
      {DbObject::FOREIGN_KEY, key},
      {DbObject::CHECK, check},
      {DbObject::TRIGGER, trigger}};
  for (const auto& [kind, object] : rows) {
    // The same object goes in twice, and both entries have to come back: equal rows are not
    // merged.
    const std::string text = ITablePage::rows_to_json(kind, {object, object});
    auto back = ITablePage::rows_from_json(kind, text);
    ASSERT_EQ(back.size(), 2u) << text;
    for (const auto& copy : back) {
      // Each copy is a new object, so changing a pasted row leaves its source alone.
      EXPECT_NE(copy.get(), object.get());
      EXPECT_EQ(orvandel::model::transform::Patcher::create()->diff_model(*object, *copy),
                orvandel::model::meta::IDENTICAL)
          << text;
      EXPECT_EQ(copy->get_attributes(), object->get_attributes());
    }
  }
  // Two-space indent, one member named by the kind.
  EXPECT_EQ(ITablePage::rows_to_json(DbObject::CHECK, {}), "{\n  \"CHECK\" : []\n}");
  // Three ways to be wrong: JSON of another kind, text that is no JSON, and JSON whose root is an
  // array. Each has to raise a Glib::Error.
  for (const auto& wrong :
       {ITablePage::rows_to_json(DbObject::INDEX, {index}), std::string("not json"), std::string("[1, 2]")}) {
    try {
      ITablePage::rows_from_json(DbObject::FOREIGN_KEY, wrong);
      ADD_FAILURE() << wrong;
    } catch (const Glib::Error& error) {
      // Only the index text starts with a brace, so the message is checked for the mismatched kind
      // alone.
      if (wrong.front() == '{') {
        EXPECT_STREQ(error.what(), "Data type not match");
      }
    }
  }
}

// Filters put into the inspector's queries are string literals, escaped for the connection.
TEST(FormRowsTest, QueryFiltersAreEscapedLiterals) {
  auto connection = vossa::supports::database::mysql::MySQLConnection::create();
  // The placeholder brings its own quotes, so the template has none around %s.
  EXPECT_EQ(mysql::FormRows::format_query(*connection, "SHOW COLLATION WHERE Charset = %s;", "x' OR '1'='1"),
            "SHOW COLLATION WHERE Charset = 'x\\' OR \\'1\\'=\\'1';");
  // As in printf, a doubled percent sign in the template comes out as one.
  EXPECT_EQ(mysql::FormRows::format_query(*connection, "... like CONCAT('%%', %s, '%%');", "shop"),
            "... like CONCAT('%', 'shop', '%');");
}

}  // namespace
}  // namespace orvandel::interface::objects::table_pages_test
