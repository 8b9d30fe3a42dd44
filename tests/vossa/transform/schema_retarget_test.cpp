/*
 * Checks that a schema model, and the SQL text stored in it, can be moved from one database name
 * to another. One test feeds SQL strings to requalify and compares the text that comes back. The
 * other builds a small schema in memory, moves it once and reads the names through the pointers it
 * kept. Neither opens a connection.
 */
#include "vossa/transform/schema_retarget.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"

namespace schema_retarget_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::vossa::transform::SchemaRetarget;

TEST(SchemaRetarget, RequalifiesOnlyQualifiersOutsideStrings) {
  struct Case {
    const char* sql;
    const char* to;
    const char* expected;
  };
  // An empty target name drops the qualifier with its dot, so `src`.`t` becomes `t`. A backtick in
  // the new name is doubled: d`q is written `d``q`. Neither '' nor \' ends a string, so the `src`.
  // after them stays.
  const std::vector<Case> cases = {
      {"select `a`.`x` from `src`.`t` `a`", "dst", "select `a`.`x` from `dst`.`t` `a`"},
      {"select * from `src`.`t` join `src`.`u`", "", "select * from `t` join `u`"},
      // The name alone, a longer name, and a name inside a string stay.
      {"select `src` from `srcx`.`t`", "dst", "select `src` from `srcx`.`t`"},
      {"select '`src`.x', \"`src`.\" from `src`.`t`", "dst", "select '`src`.x', \"`src`.\" from `dst`.`t`"},
      {"select 'it''s `src`.', 'a\\'`src`.' from `src`.`t`", "d`q",
       "select 'it''s `src`.', 'a\\'`src`.' from `d``q`.`t`"},
  };
  for (const auto& c : cases) EXPECT_EQ(SchemaRetarget::requalify(c.sql, "src", c.to), c.expected) << c.sql;
  // The old name is passed bare, as a`b, and has to match its quoted spelling `a``b`.
  EXPECT_EQ(SchemaRetarget::requalify("from `a``b`.`t`", "a`b", "c"), "from `c`.`t`");
}

TEST(SchemaRetarget, MovesChildrenKeysAndViewQueries) {
  auto schema = MetaSchema::create_with_names("src", "src");
  auto table = MetaTable::create_with_names("src", "src", "orders");
  table->new_column("id", 6);
  auto key = MetaForeignKey::create_with_names("src", "src", "fk");
  key->set_refer_schema("src");
  // This key points at a third schema, so a move from src has to leave its reference alone.
  auto elsewhere = MetaForeignKey::create_with_names("src", "src", "fk_other");
  elsewhere->set_refer_schema("other");
  table->get_constraints() = {key, elsewhere};
  auto view = MetaView::create_with_names("src", "src", "v");
  view->set_definition("select * from `src`.`orders`");
  schema->get_tables().push_back(table);
  schema->get_views().push_back(view);

  SchemaRetarget::move(*schema, "src", "dst");

  EXPECT_EQ(table->get_schema(), "dst");
  EXPECT_EQ(table->get_database(), "dst");
  EXPECT_EQ(table->get_columns()[0]->get_schema(), "dst");
  EXPECT_EQ(key->get_refer_schema(), "dst");
  EXPECT_EQ(elsewhere->get_refer_schema(), "other");
  EXPECT_EQ(view->get_definition(), "select * from `dst`.`orders`");
  // The schema keeps its own name: renaming it is the caller's.
  EXPECT_EQ(schema->get_name(), "src");
}

}  // namespace
}  // namespace schema_retarget_test
