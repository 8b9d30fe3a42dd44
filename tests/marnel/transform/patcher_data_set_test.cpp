/*
 * Builds small in-memory tables, groups them into a source and a target data set, and checks the
 * rows that diff_data_set reports between them. The report reads as the work that turns the target
 * into the source: rows only the target has come out as deleted, rows only the source has as
 * inserted. The helpers turn literal rows into models on the way in and the reported models back
 * into version and text pairs on the way out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/transform/patcher.hpp"

namespace patcher_data_set_test {
namespace {

using namespace orvandel::model::data;
using orvandel::model::meta::CHANGED;
using orvandel::model::meta::IDENTICAL;
using orvandel::model::transform::Patcher;
using Row = std::vector<std::optional<std::string>>;

struct Column {
  const char* name;
  DataType type;
  bool key;
};

// A model filled the way the provider fills one: texts, NULL as a missing cell.
Glib::RefPtr<TableModel> model(const std::string& entity, const std::vector<Column>& columns,
                               const std::vector<Row>& rows) {
  std::vector<ColumnPtr> made;
  for (const Column& column : columns) {
    made.push_back(ColumnModel::create_full(column.name, column.type));
    // The tests rely on this flag: with it rows meet by key value, and where neither table has a
    // key they pair only as whole rows.
    if (column.key) made.back()->set_flags(COLUMN_PRIMARY_KEY | COLUMN_NOT_NULL);
  }
  auto table = TableModel::create_with_columns(std::move(made));
  table->set_schema("shop");
  table->set_entity(entity);
  for (const Row& row : rows) {
    std::vector<const char*> cells;
    std::vector<std::size_t> lengths;
    for (const auto& cell : row) {
      // A null pointer stands for NULL, while an empty text is a valid pointer with length 0, so
      // the length alone cannot tell the two apart. The pointers borrow from row, which outlives
      // the append call.
      cells.push_back(cell ? cell->c_str() : nullptr);
      lengths.push_back(cell ? cell->size() : 0);
    }
    table->append_text_row(cells.data(), lengths.data());
  }
  return table;
}

std::shared_ptr<DataSetModel> data_set(const std::string& name, std::vector<Glib::RefPtr<TableModel>> tables) {
  auto set = DataSetModel::create();
  set->set_name(name);
  set->get_tables() = std::move(tables);
  return set;
}

struct Change {
  int version;
  Row values;
};

std::vector<Change> changes_of(const TableModel& table) {
  std::vector<Change> changes;
  for (guint r = 0; r < table.get_n_rows(); ++r) {
    Change change{table.get_row(r)->get_version(), {}};
    for (std::size_t c = 0; c < table.get_n_columns(); ++c) {
      // The arguments run column first, then row. The null test decides before to_string is used,
      // so that NULL becomes nullopt and stays distinct from an empty text.
      auto value = table.get_value_at(c, r);
      change.values.push_back(value->get_is_null() ? std::nullopt : std::optional(value->to_string()));
    }
    changes.push_back(change);
  }
  return changes;
}

void expect_changes(const TableModel& table, const std::vector<Change>& expected) {
  auto actual = changes_of(table);
  // Stops this helper on a size mismatch, since the loop below indexes actual by the length of
  // expected. Rows are compared by position, so the order of the report is part of the check.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].version, expected[i].version) << "row " << i;
    EXPECT_EQ(actual[i].values, expected[i].values) << "row " << i;
  }
}

const std::vector<Column> kOrders = {
    {"id", DataType::INT, true}, {"name", DataType::STRING, false}, {"note", DataType::STRING, false}};

TEST(PatcherDataSet, KeyedRowsAreDeletedUpdatedAndInserted) {
  // By id: 4 is only in the target, so deleted; 2 goes from empty text to NULL and 5 from hat to
  // cap, so both are updated; 3 is only in the source, so inserted; 1 is equal and is left out.
  auto source = data_set(
      "source", {model("orders", kOrders,
                       {{"1", "pen", "blue"}, {"2", "ink", std::nullopt}, {"3", "pad", "A4"}, {"5", "cap", ""}})});
  auto target = data_set(
      "target",
      {model("orders", kOrders, {{"1", "pen", "blue"}, {"4", "box", "old"}, {"2", "ink", ""}, {"5", "hat", ""}})});
  std::shared_ptr<DataSetModel> differences;
  EXPECT_EQ(Patcher::create()->diff_data_set(*source, *target, differences), CHANGED);
  ASSERT_TRUE(differences);
  EXPECT_EQ(differences->get_name(), "target");
  ASSERT_EQ(differences->get_tables().size(), 1u);
  const auto& table = *differences->get_tables()[0];
  EXPECT_EQ(table.get_entity(), "orders");
  EXPECT_EQ(table.get_schema(), "shop");
  ASSERT_EQ(table.get_n_columns(), 3u);
  EXPECT_TRUE(table.get_columns()[0]->has_flag(COLUMN_PRIMARY_KEY));
  // Compares the pointers: the result must carry column objects of its own and not share the
  // target's.
  EXPECT_NE(table.get_columns()[0], target->get_tables()[0]->get_columns()[0]);
  // NULL and the empty text differ.
  expect_changes(table, {{ROW_DELETED, {"4", "box", "old"}},
                         {ROW_UPDATED, {"2", "ink", std::nullopt}},
                         {ROW_UPDATED, {"5", "cap", ""}},
                         {ROW_INSERTED, {"3", "pad", "A4"}}});
}

TEST(PatcherDataSet, RowsWithoutKeyPairAsWholeRows) {
  const std::vector<Column> tags = {{"tag", DataType::STRING, false}, {"weight", DataType::INT, false}};
  // Duplicates count: the one red row of the target uses up one of the two in the source, so the
  // second is still reported as inserted.
  auto source = data_set("s", {model("tags", tags, {{"red", "1"}, {"red", "1"}, {"blue", "2"}})});
  auto target = data_set("t", {model("tags", tags, {{"red", "1"}, {"green", "3"}})});
  std::shared_ptr<DataSetModel> differences;
  EXPECT_EQ(Patcher::create()->diff_data_set(*source, *target, differences), CHANGED);
  ASSERT_EQ(differences->get_tables().size(), 1u);
  expect_changes(*differences->get_tables()[0],
                 {{ROW_DELETED, {"green", "3"}}, {ROW_INSERTED, {"red", "1"}}, {ROW_INSERTED, {"blue", "2"}}});
}

TEST(PatcherDataSet, SameRowsAreIdentical) {
  // Columns pair by name, in any order; a source column the target lacks plays no part.
  const std::vector<Column> reordered = {{"extra", DataType::STRING, false},
                                         {"name", DataType::STRING, false},
                                         {"note", DataType::STRING, false},
                                         {"id", DataType::INT, false}};
  // The two rows also stand in the opposite order here. A table found on one side only leaves no
  // trace in the result.
  auto source = data_set("s", {model("orders", reordered, {{"x", "ink", std::nullopt, "2"}, {"y", "pen", "b", "1"}}),
                               model("only_in_source", kOrders, {{"1", "a", "b"}})});
  auto target = data_set("t", {model("orders", kOrders, {{"1", "pen", "b"}, {"2", "ink", std::nullopt}}),
                               model("only_in_target", kOrders, {{"9", "z", "z"}})});
  std::shared_ptr<DataSetModel> differences;
  EXPECT_EQ(Patcher::create()->diff_data_set(*source, *target, differences), IDENTICAL);
  ASSERT_TRUE(differences);
  EXPECT_TRUE(differences->get_tables().empty());
  EXPECT_EQ(differences->get_name(), "t");
}

TEST(PatcherDataSet, ChangedRowsHoldCopiesOfTheSourceValues) {
  auto source_table = model("orders", kOrders, {{"1", "pen", "new"}});
  auto source = data_set("s", {source_table});
  auto target = data_set("t", {model("orders", kOrders, {{"1", "pen", "old"}})});
  std::shared_ptr<DataSetModel> differences;
  Patcher::create()->diff_data_set(*source, *target, differences);
  ASSERT_EQ(differences->get_tables().size(), 1u);
  auto row = differences->get_tables()[0]->get_row(0);
  // Different pointers with equal text show a copy, so a later edit of the source table's value
  // cannot reach the differences.
  EXPECT_NE(row->get_value_at(2), source_table->get_row(0)->get_value_at(2));
  EXPECT_EQ(row->get_value_at(2)->to_string(), "new");
}

}  // namespace
}  // namespace patcher_data_set_test
