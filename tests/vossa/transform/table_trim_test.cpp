/*
 * Checks how a mapping of source columns to target names reshapes a table's metadata, all in
 * memory and without a server. The parsing test turns the `source=target;...` text into pairs. The
 * fixture tests build a small schema afresh, apply a mapping or a rename to it, and then look at
 * the same shared objects, because the calls change them in place. What a mapping cannot carry
 * over is removed from the schema and named in the returned list, so the mapping tests check both
 * the objects that remain and that list.
 */
#include "vossa/transform/table_trim.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "vossa/transform/transfer.hpp"

namespace table_trim_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::vossa::transform::TableTrim;
using orvandel::vossa::transform::Transfer;
using Pairs = TableTrim::FieldPairs;

TEST(TableTrim, ParsesFieldMappings) {
  EXPECT_EQ(TableTrim::parse_fields("id=id;name=full_name"), (Pairs{{"id", "id"}, {"name", "full_name"}}));
  // Spaces around a name are trimmed, and an entry that is empty, has no `=` or lacks either side
  // is skipped, so only a=b and f=g survive here.
  EXPECT_EQ(TableTrim::parse_fields(" a = b ;;c;=d;e=;f=g"), (Pairs{{"a", "b"}, {"f", "g"}}));
  EXPECT_EQ(TableTrim::parse_fields(""), Pairs{});
  // The flag picks the side of each pair: true lists the source names, false the target names,
  // both in mapping order so that the two lists line up.
  EXPECT_EQ(Transfer::collect_columns_customize("id=id;name=full_name", true), "id, name");
  EXPECT_EQ(Transfer::collect_columns_customize("id=id;name=full_name", false), "id, full_name");
  EXPECT_EQ(Transfer::collect_columns_customize("", true), "");
}

// Two tables: orders (id, uid, name, note) and lines, whose key refers to orders (id, uid).
class TableTrimTables : public ::testing::Test {
protected:
  void SetUp() override {
    schema = MetaSchema::create_with_names("shop", "shop");
    orders = MetaTable::create_with_names("shop", "shop", "orders");
    for (const char* name : {"id", "uid", "name", "note"}) orders->new_column(name, 6);
    index = MetaIndex::create_with_names("shop", "shop", "orders", "ix_name");
    // An entry holds more than a name: a prefix length and a direction may follow, and a rename
    // has to leave those alone.
    index->get_columns() = {"name(10) DESC", "id"};
    gone = MetaIndex::create_with_names("shop", "shop", "orders", "ix_note");
    gone->get_columns() = {"note"};
    // One check names `note` and the other only id, so a mapping can lose the first and keep the
    // second.
    check = MetaCheck::create_with_names("shop", "shop", "ck_note", "`note` <> ''");
    kept_check = MetaCheck::create_with_names("shop", "shop", "ck_id", "id > 0");
    orders->get_indexes() = {index, gone};
    orders->get_constraints() = {check, kept_check};
    trigger = MetaTrigger::create_with_names("shop", "shop", "trg");
    trigger->set_target("orders");
    trigger->set_body("SET NEW.id = NEW.id + 1");
    orders->get_triggers() = {trigger};

    lines = MetaTable::create_with_names("shop", "shop", "lines");
    lines->new_column("order_id", 6);
    key = MetaForeignKey::create_with_names("shop", "shop", "fk_lines");
    key->set_local_columns("order_id");
    key->set_refer_table("orders");
    // The key refers to uid rather than id, so a mapping without uid breaks a constraint that
    // belongs to the other table.
    key->set_refer_columns("uid");
    lines->get_constraints() = {key};
    // Both tables must be in the schema, as that is how a call made for orders reaches the key
    // held by lines.
    schema->get_tables() = {orders, lines};
  }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    // Writes a column as name<predecessor; the first column has no predecessor, which gives "id<".
    for (const auto& column : orders->get_columns()) result.push_back(column->get_name() + "<" + column->get_after());
    return result;
  }

  std::shared_ptr<MetaSchema> schema;
  std::shared_ptr<MetaTable> orders, lines;
  std::shared_ptr<MetaIndex> index, gone;
  std::shared_ptr<MetaCheck> check, kept_check;
  std::shared_ptr<MetaTrigger> trigger;
  std::shared_ptr<MetaForeignKey> key;
};

TEST_F(TableTrimTables, KeepsAndRenamesColumnsAndWhatNeedsThem) {
  // "uid=user_id" does not keep "id" by the look of its text: only a pair's own source side does.
  auto left_out = TableTrim::apply_fields(*schema, *orders, {{"name", "label"}, {"id", "id"}, {"uid", "user_id"}});

  // The mapping lists name first, yet the columns keep the table's order, and each predecessor
  // takes its new name too.
  EXPECT_EQ(names(), (std::vector<std::string>{"id<", "user_id<id", "label<user_id"}));
  ASSERT_EQ(orders->get_indexes().size(), 1u);
  EXPECT_EQ(orders->get_indexes()[0]->get_columns(), (std::vector<std::string>{"label(10) DESC", "id"}));
  EXPECT_EQ(orders->get_constraints(), (std::vector<std::shared_ptr<MetaConstraint>>{kept_check}));
  EXPECT_EQ(key->get_refer_columns(), "user_id");
  EXPECT_EQ(orders->get_triggers().size(), 1u);
  EXPECT_EQ(left_out, (std::vector<std::string>{"index ix_note", "constraint ck_note"}));
}

TEST_F(TableTrimTables, DropsKeysThatLoseAColumn) {
  auto left_out = TableTrim::apply_fields(*schema, *orders, {{"id", "key"}, {"name", "name"}});
  EXPECT_TRUE(lines->get_constraints().empty());
  // The trigger names a renamed column; the index follows it.
  EXPECT_TRUE(orders->get_triggers().empty());
  EXPECT_EQ(orders->get_indexes()[0]->get_columns(), (std::vector<std::string>{"name(10) DESC", "key"}));
  // Unlike the index, the check on id is not rewritten for the new name but left out. The key of
  // lines goes because uid is not mapped, and it comes last, after the table's own objects.
  EXPECT_EQ(left_out, (std::vector<std::string>{"index ix_note", "trigger trg", "constraint ck_note",
                                                "constraint ck_id", "constraint fk_lines"}));
}

TEST_F(TableTrimTables, RenamingATablePointsItsReferencesAtIt) {
  TableTrim::rename_table(*schema, *orders, "purchases");
  EXPECT_EQ(orders->get_name(), "purchases");
  EXPECT_EQ(key->get_refer_table(), "purchases");
  EXPECT_EQ(trigger->get_target(), "purchases");
  EXPECT_EQ(index->get_entity(), "purchases");
}

TEST_F(TableTrimTables, FindsTheColumnOfAnIndexEntry) {
  // This name begins with the whole of another column's name, so "name x ASC" must yield the
  // longer match, while "names" matches neither.
  orders->new_column("name x", 6);
  EXPECT_EQ(TableTrim::entry_column(*orders, "name(10) DESC"), "name");
  EXPECT_EQ(TableTrim::entry_column(*orders, "name x ASC"), "name x");
  EXPECT_EQ(TableTrim::entry_column(*orders, "names"), "");
  EXPECT_EQ(TableTrim::entry_column(*orders, "(`id` + 1)"), "");
}

}  // namespace
}  // namespace table_trim_test
