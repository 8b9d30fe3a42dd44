/*
 * Checks how diff_model compares two metadata objects and records the outcome on the second one.
 * The table tests build a loaded table, clone it, edit the clone and compare; the clone then
 * carries a diff map, keyed by section and name such as columns.total, and a slice map with the
 * values of the origin. Whole diff maps are compared in nearly all places, so one extra entry
 * fails a test. Further tests apply the same comparison to schemas, to user accounts and to
 * objects of unlike classes.
 */
#include "marnel/transform/patcher.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"

namespace patcher_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::model::transform::Patcher;

// The table as an editor loads it: two key columns, an index, a foreign key, a check, a trigger,
// two options and a comment.
std::shared_ptr<MetaTable> orders_table(const std::string& schema = "shop") {
  auto table = MetaTable::create_with_names(schema, schema, "orders");
  auto id = table->new_column("id", 6);
  id->set_raw_type("int");
  id->set_is_primary_key(true);
  id->set_primary_ordinal(1);
  id->set_auto_increment(true);
  auto customer = table->new_column("customer_id", 6);
  customer->set_raw_type("int");
  // Names the column before this one. The tests that move columns leave this value untouched and
  // still expect after to be reported, so the comparison has to go by the place in the list.
  customer->set_after("id");
  auto total = table->new_column("total", 15);
  total->set_raw_type("decimal");
  total->set_length(10);
  total->set_scale(2);
  total->set_after("customer_id");

  auto index = MetaIndex::create_with_names(schema, schema, "orders", "idx_customer");
  index->append("customer_id ASC");
  table->get_indexes().push_back(index);
  auto fk = MetaForeignKey::create_with_names(schema, schema, "fk_customer");
  fk->set_local_columns("customer_id");
  fk->set_refer_table("customers");
  fk->set_refer_columns("id");
  // The order matters to the cases below: they reach the foreign key as constraint 0 and the check
  // as constraint 1.
  table->get_constraints().push_back(fk);
  table->get_constraints().push_back(MetaCheck::create_with_names(schema, schema, "chk_total", "total > 0"));
  table->get_triggers().push_back(MetaTrigger::create_with_body(schema, schema, "trg_audit", "SET @n = @n + 1"));
  // Options are stored as attributes of the table, yet the comparison files them under options, as
  // in options.ENGINE.
  table->set_attribute("ENGINE", "InnoDB");
  table->set_attribute("ROW_FORMAT", "DYNAMIC");
  table->set_comment("all orders");
  table->set_filled(true);
  return table;
}

// Walks the list and returns the first item of that name, or null when there is none. The callers
// use the result at once, so they must ask for a name that exists.
template <class T> std::shared_ptr<T> find(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& item : list)
    if (item->get_name() == name) return item;
  return nullptr;
}

// One edit and the exact diff map it must leave on the edited clone; an empty map also means the
// result IDENTICAL.
struct TableCase {
  const char* name;
  std::function<void(MetaTable&)> edit;
  DiffMap expected;
};

const TableCase kTableCases[] = {
    {"unchanged", [](MetaTable&) {}, {}},
    {"column added", [](MetaTable& t) { t.new_column("note", 24); }, {{"columns.note", ADDED}}},
    {"column inserted between others",
     [](MetaTable& t) {
       auto& columns = t.get_columns();
       // customer_id now follows note instead of id, but only the new column may be reported: an
       // insertion does not count as a move of its neighbours.
       columns.insert(columns.begin() + 1, MetaColumn::create_with_type("note", 24, "text"));
     },
     {{"columns.note", ADDED}}},
    {"column removed", [](MetaTable& t) { t.get_columns().pop_back(); }, {{"columns.total", REMOVED}}},
    {"column changed",
     [](MetaTable& t) { find(t.get_columns(), "total")->set_length(12); },
     {{"columns.total", CHANGED}}},
    {"column renamed",
     [](MetaTable& t) {
       auto total = find(t.get_columns(), "total");
       // Even with the old name kept in __name__, a rename is reported as one column gone and
       // another added.
       total->set_attribute("__name__", "total");
       total->set_name("amount");
     },
     {{"columns.total", REMOVED}, {"columns.amount", ADDED}}},
    {"column moved",
     [](MetaTable& t) { std::swap(t.get_columns()[1], t.get_columns()[2]); },
     {{"columns.total", CHANGED}, {"columns.customer_id", CHANGED}}},
    {"index added",
     [](MetaTable& t) {
       auto index = MetaIndex::create_with_names("shop", "shop", "orders", "idx_total");
       index->append("total DESC");
       t.get_indexes().push_back(index);
     },
     {{"indexes.idx_total", ADDED}}},
    {"index removed", [](MetaTable& t) { t.get_indexes().clear(); }, {{"indexes.idx_customer", REMOVED}}},
    {"index changed",
     [](MetaTable& t) { t.get_indexes()[0]->set_kind("UNIQUE"); },
     {{"indexes.idx_customer", CHANGED}}},
    {"foreign key changed",
     [](MetaTable& t) {
       std::dynamic_pointer_cast<MetaForeignKey>(t.get_constraints()[0])->set_delete_action("CASCADE");
     },
     {{"constraints.fk_customer", CHANGED}}},
    {"foreign key removed",
     [](MetaTable& t) { t.get_constraints().erase(t.get_constraints().begin()); },
     {{"constraints.fk_customer", REMOVED}}},
    {"check added",
     [](MetaTable& t) {
       t.get_constraints().push_back(MetaCheck::create_with_names("shop", "shop", "chk_id", "id > 0"));
     },
     {{"constraints.chk_id", ADDED}}},
    {"check changed",
     [](MetaTable& t) { std::dynamic_pointer_cast<MetaCheck>(t.get_constraints()[1])->set_enforced(false); },
     {{"constraints.chk_total", CHANGED}}},
    {"trigger changed",
     [](MetaTable& t) { t.get_triggers()[0]->set_timing("AFTER"); },
     {{"triggers.trg_audit", CHANGED}}},
    {"option changed", [](MetaTable& t) { t.set_attribute("ENGINE", "MyISAM"); }, {{"options.ENGINE", CHANGED}}},
    {"option added",
     [](MetaTable& t) { t.set_attribute("STATS_PERSISTENT", "1"); },
     {{"options.STATS_PERSISTENT", ADDED}}},
    {"option removed", [](MetaTable& t) { t.remove_attribute("ROW_FORMAT"); }, {{"options.ROW_FORMAT", REMOVED}}},
    {"comment", [](MetaTable& t) { t.set_comment("orders of customers"); }, {{"comment", CHANGED}}},
    {"renamed", [](MetaTable& t) { t.set_name("purchases"); }, {{"name", CHANGED}}},
    {"placement only",
     [](MetaTable& t) {
       // Schema, selection and ordinal number are left out of the comparison, so these edits must
       // give no entry.
       t.set_schema("archive");
       t.get_columns()[0]->set_is_selected(true);
       t.get_columns()[2]->set_ordinal(9);
     },
     {}},
};

TEST(Patcher, TableDifferences) {
  auto patcher = Patcher::create();
  for (const TableCase& c : kTableCases) {
    SCOPED_TRACE(c.name);
    auto origin = orders_table();
    // Each case gets a fresh pair, since the edit and the comparison both write to the clone. The
    // origin must come out without entries, as the last check shows.
    auto editing = origin->clone_as<MetaTable>();
    c.edit(*editing);
    EXPECT_EQ(patcher->diff_model(*origin, *editing), c.expected.empty() ? IDENTICAL : CHANGED);
    EXPECT_EQ(editing->diff(), c.expected);
    EXPECT_TRUE(origin->diff().empty());
  }
}

TEST(Patcher, ColumnMapsNameTheChangedProperties) {
  auto origin = orders_table();
  auto editing = origin->clone_as<MetaTable>();
  auto customer = find(editing->get_columns(), "customer_id");
  customer->set_is_primary_key(true);
  customer->set_primary_ordinal(2);
  // At column level the attribute is compared as well: absent on the origin, it comes out as added
  // even though its value equals the name.
  customer->set_attribute("__name__", "customer_id");
  auto id = find(editing->get_columns(), "id");
  id->set_primary_order(2);
  // The order goes from id, customer_id, total to id, total, customer_id. total now follows id and
  // customer_id follows total, so both report after; id keeps its place and reports only its own
  // edit.
  std::swap(editing->get_columns()[1], editing->get_columns()[2]);

  Patcher::create()->diff_model(*origin, *editing);
  EXPECT_EQ(customer->diff(), (DiffMap{{"is-primary-key", CHANGED},
                                       {"primary-ordinal", CHANGED},
                                       {"attributes.__name__", ADDED},
                                       {"after", CHANGED}}));
  EXPECT_EQ(id->diff(), (DiffMap{{"primary-order", CHANGED}}));
  EXPECT_EQ(find(editing->get_columns(), "total")->diff(), (DiffMap{{"after", CHANGED}}));
  EXPECT_EQ(editing->get_indexes()[0]->diff(), DiffMap{});
}

// The slice is the counterpart of the diff map: for a key it gives the value the origin had, also
// for properties that did not change, such as comment.
TEST(Patcher, SliceHoldsTheLoadedValues) {
  auto origin = orders_table();
  auto editing = origin->clone_as<MetaTable>();
  editing->set_name("purchases");
  editing->set_attribute("ENGINE", "MyISAM");
  editing->remove_attribute("ROW_FORMAT");
  find(editing->get_columns(), "total")->set_scale(4);
  // Leaves both constraints only on the origin side, so the slice must have entries for children
  // the clone no longer holds.
  editing->get_constraints().clear();

  Patcher::create()->diff_model(*origin, *editing);
  const SliceMap& slice = editing->slice();
  // A child only the origin has leaves its kind.
  EXPECT_EQ(slice.at("constraints.fk_customer"), "FOREIGN");
  EXPECT_EQ(slice.at("constraints.chk_total"), "CHECK");
  EXPECT_EQ(slice.at("name"), "orders");
  EXPECT_EQ(slice.at("comment"), "all orders");
  EXPECT_EQ(slice.at("options.ENGINE"), "InnoDB");
  EXPECT_EQ(slice.at("options.ROW_FORMAT"), "DYNAMIC");
  // An option must not show up a second time under attributes, where it is stored.
  EXPECT_EQ(slice.count("attributes.ENGINE"), 0u);
  const SliceMap& column = find(editing->get_columns(), "total")->slice();
  EXPECT_EQ(column.at("name"), "total");
  EXPECT_EQ(column.at("scale"), "2");
  EXPECT_EQ(column.at("length"), "10");
  EXPECT_EQ(column.at("not-null"), "false");
  EXPECT_EQ(find(editing->get_columns(), "id")->slice().at("is-primary-key"), "true");
}

TEST(Patcher, AnotherComparisonReplacesTheMaps) {
  auto patcher = Patcher::create();
  auto origin = orders_table();
  auto editing = origin->clone_as<MetaTable>();
  find(editing->get_columns(), "total")->set_length(12);
  // A leftover entry put there by hand: the comparison must clear it, although note has no partner
  // in the origin to be compared with.
  editing->new_column("note", 24)->diff()["stale"] = CHANGED;
  patcher->diff_model(*origin, *editing);
  EXPECT_EQ(editing->diff(), (DiffMap{{"columns.total", CHANGED}, {"columns.note", ADDED}}));
  // A column without a counterpart carries no entries of its own.
  EXPECT_TRUE(find(editing->get_columns(), "note")->diff().empty());

  // The map is live: a builder's edits stay until the next comparison.
  editing->diff().erase("columns.note");
  EXPECT_EQ(editing->diff().size(), 1u);

  // Undoes both edits, the length back to 10 and note dropped from the end, so a second run must
  // empty the maps of the first.
  find(editing->get_columns(), "total")->set_length(10);
  editing->get_columns().pop_back();
  EXPECT_EQ(patcher->diff_model(*origin, *editing), IDENTICAL);
  EXPECT_TRUE(editing->diff().empty());
  EXPECT_TRUE(find(editing->get_columns(), "total")->diff().empty());
}

TEST(Patcher, SchemasCompareTheirObjectsByName) {
  // Gives two schemas with the same content but another schema name throughout. Only name is
  // reported for that, so the schema name inside the child objects does not count.
  auto make = [](const std::string& name) {
    auto schema = MetaSchema::create_with_names(name, name);
    schema->get_tables().push_back(orders_table(name));
    schema->get_tables().push_back(MetaTable::create_with_names(name, name, "customers"));
    schema->get_views().push_back(MetaView::create_with_names(name, name, "totals"));
    auto function = MetaFunction::create_with_names(name, name, "order_total");
    function->set_body("RETURN 1;");
    schema->get_routines().push_back(function);
    return schema;
  };
  auto source = make("shop");
  auto target = make("shop_copy");
  find(target->get_tables(), "orders")->new_column("note", 24);
  // customers stands last, so pop_back removes it, and invoices comes in as an unrelated table.
  // orders is compared in depth and gets a map of its own.
  target->get_tables().pop_back();
  target->get_tables().push_back(MetaTable::create_with_names("shop_copy", "shop_copy", "invoices"));
  target->get_routines()[0]->set_body("RETURN 2;");

  EXPECT_EQ(Patcher::create()->diff_model(*source, *target), CHANGED);
  EXPECT_EQ(target->diff(), (DiffMap{{"name", CHANGED},
                                     {"tables.orders", CHANGED},
                                     {"tables.customers", REMOVED},
                                     {"tables.invoices", ADDED},
                                     {"routines.order_total", CHANGED}}));
  EXPECT_EQ(find(target->get_tables(), "orders")->diff(), (DiffMap{{"columns.note", ADDED}}));
  EXPECT_EQ(target->get_routines()[0]->diff(), (DiffMap{{"body", CHANGED}}));
}

TEST(Patcher, AccountsComparePasswordAttributesAndPrivileges) {
  auto origin = MetaUser::create_with_names("", "", "app@%");
  origin->set_password("*hash");
  origin->set_attribute("PLUGIN", "mysql_native_password");
  origin->set_privilege("SERVER", "SELECT=G");
  origin->set_privilege("TABLE:shop.orders", "SELECT=G");
  origin->set_privilege("OBJECT", "TABLE:shop.orders");
  auto editing = origin->clone_as<MetaUser>();
  editing->set_password("new secret");
  editing->set_attribute("ROLES", "r1@%=true");
  editing->set_privilege("SERVER", "SELECT=W");
  // Erasing a privilege key gives REMOVED, while setting one to an empty text on the next line
  // gives CHANGED, because the entry still exists.
  editing->get_privileges().erase("TABLE:shop.orders");
  editing->set_privilege("OBJECT", "");

  EXPECT_EQ(Patcher::create()->diff_model(*origin, *editing), CHANGED);
  EXPECT_EQ(editing->diff(), (DiffMap{{"password", CHANGED},
                                      {"attributes.ROLES", ADDED},
                                      {"privileges.SERVER", CHANGED},
                                      {"privileges.TABLE:shop.orders", REMOVED},
                                      {"privileges.OBJECT", CHANGED}}));
  EXPECT_EQ(editing->slice().at("privileges.SERVER"), "SELECT=G");
  EXPECT_EQ(editing->slice().at("privileges.OBJECT"), "TABLE:shop.orders");
  EXPECT_EQ(editing->slice().at("name"), "app@%");
}

TEST(Patcher, ObjectsOfDifferentClassesDiffer) {
  auto function = MetaFunction::create_with_names("shop", "shop", "f");
  auto view = MetaView::create_with_names("shop", "shop", "f");
  EXPECT_EQ(Patcher::create()->diff_model(*function, *view), CHANGED);
  // Only the presence of the class entry is checked, whatever else the map holds; a function and a
  // view of the same name must not pass as equal.
  EXPECT_EQ(view->diff().count("class"), 1u);
}

}  // namespace
}  // namespace patcher_test
