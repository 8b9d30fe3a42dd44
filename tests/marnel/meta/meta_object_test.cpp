/*
 * Exercises the meta object classes mostly through what they share: kind, names, attributes,
 * object data, reset and clone. The table kClasses drives the check that runs over many classes,
 * while loaded_table() builds the filled table that the reset and clone tests take apart. Those
 * tests change one side and then look at what the other side, or the rest of the object, still
 * holds. One test writes to a single object from two threads, and the last one covers how
 * MetaClassify picks members out of a list.
 */
#include "marnel/meta/meta_object.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_constraint.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_exclude.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_materialized.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_rule.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_tablespace.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"

namespace meta_object_test {
namespace {

using namespace orvandel::model::meta;

// One class under test: how to make an instance and which kind it must report.
struct ClassCase {
  const char* name;
  // A maker rather than a finished object, so construction happens inside the test, under its
  // trace. The common return type lets makers of different classes sit in one array, as a
  // shared_ptr to a derived class converts to one to MetaObject.
  std::function<std::shared_ptr<MetaObject>()> make;
  DbObject kind;
};

// The general classes stand beside their subclasses: a plain MetaConstraint reports CONSTRAINT,
// while MetaCheck reports CHECK. A MetaClassify made without arguments reports CLASSIFIER; given a
// kind, it reports that kind instead, as KeepsMembersOfItsKind shows.
const ClassCase kClasses[] = {
    {"database", [] { return MetaDatabase::create_with_name("shop"); }, DbObject::DATABASE},
    {"schema", [] { return MetaSchema::create_with_names("shop", "shop"); }, DbObject::SCHEMA},
    {"table", [] { return MetaTable::create_with_names("shop", "shop", "orders"); }, DbObject::TABLE},
    {"view", [] { return MetaView::create_with_names("shop", "shop", "totals"); }, DbObject::VIEW},
    {"materialized", [] { return MetaMaterialized::create(); }, DbObject::MATERIALIZED},
    {"column", [] { return MetaColumn::create_with_type("id", 6, "int"); }, DbObject::COLUMN},
    {"index", [] { return MetaIndex::create_with_names("shop", "shop", "orders", "idx"); }, DbObject::INDEX},
    {"constraint", [] { return MetaConstraint::create(); }, DbObject::CONSTRAINT},
    {"foreign key", [] { return MetaForeignKey::create(); }, DbObject::FOREIGN_KEY},
    {"check", [] { return MetaCheck::create_with_names("shop", "shop", "chk", "a > 0"); }, DbObject::CHECK},
    {"unique", [] { return MetaUnique::create(); }, DbObject::UNIQUE},
    {"exclude", [] { return MetaExclude::create(); }, DbObject::EXCLUDE},
    {"rule", [] { return MetaRule::create(); }, DbObject::RULE},
    {"trigger", [] { return MetaTrigger::create_with_body("shop", "shop", "trg", "SET @a = 1"); }, DbObject::TRIGGER},
    {"routine", [] { return MetaRoutine::create(); }, DbObject::ROUTINE},
    {"function", [] { return MetaFunction::create(); }, DbObject::FUNCTION},
    {"procedure", [] { return MetaProcedure::create(); }, DbObject::PROCEDURE},
    {"external", [] { return MetaExternal::create(); }, DbObject::EXTERNAL},
    {"event", [] { return MetaEvent::create(); }, DbObject::EVENT},
    {"user", [] { return MetaUser::create_with_names("", "", "app@%"); }, DbObject::USER},
    {"role", [] { return MetaRole::create(); }, DbObject::ROLE},
    {"tablespace", [] { return MetaTablespace::create(); }, DbObject::TABLESPACE},
    {"classifier", [] { return std::make_shared<MetaClassify>(); }, DbObject::CLASSIFIER},
};

TEST(MetaObject, EachClassReportsItsKindAndClonesAsItself) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    auto object = c.make();
    EXPECT_EQ(object->character(), c.kind);
    auto copy = object->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), object.get());
    // Compares addresses, so both objects must use the very same ClassInfo. A subclass that
    // inherited its parent's clone() and came back as the parent, say a MetaFunction copied as a
    // MetaRoutine, would fail here.
    EXPECT_EQ(&copy->get_class_info(), &object->get_class_info());
    EXPECT_EQ(copy->character(), c.kind);
    EXPECT_EQ(copy->get_name(), object->get_name());
  }
}

// is_a accepts the class asked for as an ancestor of the object's own class. The three false cases
// cover unrelated classes and the reverse direction: a plain MetaRoutine is not a MetaFunction,
// although every MetaFunction is a MetaRoutine.
TEST(MetaObject, SubtypeTests) {
  EXPECT_TRUE(MetaExternal::create()->is_a<MetaRoutine>());
  EXPECT_TRUE(MetaFunction::create()->is_a<MetaRoutine>());
  EXPECT_TRUE(MetaProcedure::create()->is_a<MetaRoutine>());
  EXPECT_TRUE(MetaUser::create()->is_a<MetaRelation>());
  EXPECT_TRUE(MetaRole::create()->is_a<MetaRelation>());
  EXPECT_TRUE(MetaForeignKey::create()->is_a<MetaConstraint>());
  EXPECT_TRUE(MetaCheck::create()->is_a<MetaConstraint>());
  EXPECT_TRUE(MetaMaterialized::create()->is_a<MetaView>());
  EXPECT_FALSE(MetaTable::create()->is_a<MetaView>());
  EXPECT_FALSE(MetaUser::create()->is_a<MetaRoutine>());
  EXPECT_FALSE(MetaRoutine::create()->is_a<MetaFunction>());
}

TEST(MetaObject, CreatorsSetNames) {
  auto table = MetaTable::create_with_names("db", "sales", "orders");
  EXPECT_EQ(table->get_database(), "db");
  EXPECT_EQ(table->get_schema(), "sales");
  EXPECT_EQ(table->get_name(), "orders");

  auto database = MetaDatabase::create_with_name("shop");
  EXPECT_EQ(database->get_database(), "shop");
  // append makes the schema, stores it in the database and returns that same object, so the caller
  // can go on filling it. The new schema takes its database name from the parent.
  auto schema = database->append("shop");
  ASSERT_EQ(database->get_schemas().size(), 1u);
  EXPECT_EQ(database->get_schemas()[0], schema);
  EXPECT_EQ(schema->get_database(), "shop");
  EXPECT_EQ(schema->get_schema(), "shop");

  // new_column works the same way: the returned pointer is the one in the table's list, and the
  // column inherits the schema name "sales" without being told.
  auto column = table->new_column("id", 6);
  ASSERT_EQ(table->get_columns().size(), 1u);
  EXPECT_EQ(table->get_columns()[0], column);
  EXPECT_EQ(column->get_data_type(), 6);
  EXPECT_EQ(column->get_schema(), "sales");

  auto index = MetaIndex::create_with_names("db", "sales", "orders", "idx_total");
  // The third argument is the table the index belongs to; the index's own name comes fourth.
  EXPECT_EQ(index->get_entity(), "orders");
  EXPECT_EQ(MetaCheck::create_with_names("db", "sales", "chk", "total > 0")->get_check(), "total > 0");
  // A check counts as enforced from the start, without a call to a setter.
  EXPECT_TRUE(MetaCheck::create()->get_enforced());
}

// The database name appears when asked for, but not when it equals the schema name: "shop" and
// "shop" give TABLE:shop.orders with both flags on, while "db" and "sales" give db.sales.orders.
// An empty schema leaves no stray dot. With the kind in front, databases and schemas end in ".*",
// as in DATABASE:shop.*.
TEST(MetaObject, Fullname) {
  struct Case {
    std::shared_ptr<MetaObject> object;
    // Puts the kind's text and a colon in front.
    bool with_kind;
    bool with_database;
    const char* expected;
  };
  const Case cases[] = {
      {MetaTable::create_with_names("shop", "shop", "orders"), false, false, "shop.orders"},
      {MetaTable::create_with_names("shop", "shop", "orders"), true, true, "TABLE:shop.orders"},
      {MetaTable::create_with_names("db", "sales", "orders"), false, true, "db.sales.orders"},
      {MetaTable::create_with_names("db", "", "orders"), false, false, "orders"},
      {MetaFunction::create_with_names("shop", "shop", "total"), true, false, "FUNCTION:shop.total"},
      {MetaProcedure::create_with_names("shop", "shop", "refill"), true, false, "PROCEDURE:shop.refill"},
      {MetaDatabase::create_with_name("shop"), false, true, "shop"},
      {MetaDatabase::create_with_name("shop"), true, false, "DATABASE:shop.*"},
      {MetaSchema::create_with_names("shop", "shop"), true, true, "SCHEMA:shop.*"},
      {MetaSchema::create_with_names("db", "sales"), false, true, "db.sales"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.object->fullname(c.with_kind, c.with_database), c.expected);
}

TEST(MetaObject, AttributeMap) {
  auto table = MetaTable::create();
  // A missing attribute is an empty optional, not an empty text; PARTITIONED below is present with
  // an empty value, and the two must stay distinct.
  EXPECT_FALSE(table->get_attribute("ENGINE").has_value());
  EXPECT_EQ(table->get_attribute_or("ENGINE", "InnoDB"), "InnoDB");
  table->set_attribute("ENGINE", "MyISAM");
  table->set_attribute("ENGINE", "InnoDB");
  // get_attributes() hands out the live map, so a write through it is seen by get_attribute() and
  // remove_attribute().
  table->get_attributes()["PARTITIONED"] = "";
  EXPECT_EQ(table->get_attribute("ENGINE"), "InnoDB");
  EXPECT_EQ(table->get_attribute("PARTITIONED"), "");
  EXPECT_TRUE(table->remove_attribute("PARTITIONED"));
  // The return value tells whether there was something to remove, so the second call gives false.
  EXPECT_FALSE(table->remove_attribute("PARTITIONED"));
  table->clear_attributes();
  EXPECT_TRUE(table->get_attributes().empty());
}

TEST(MetaObject, ObjectDataAndFilledMark) {
  auto table = MetaTable::create();
  EXPECT_FALSE(table->is_filled());
  // Reading a number under an absent key gives 0, so has_data() is needed to tell "absent" from
  // "stored as 0".
  EXPECT_EQ(table->get_data(MetaObject::FILLED), 0);
  table->set_data(MetaObject::FILLED, 1);
  EXPECT_TRUE(table->is_filled());
  // A caller forces a new read by setting the mark to 0.
  table->set_data(MetaObject::FILLED, 0);
  EXPECT_FALSE(table->is_filled());
  // Setting the mark to 0 keeps its key. reset() goes further and removes the key, which
  // ResetDropsLoadedChildrenAndTheMarkOnly checks with has_data().
  EXPECT_TRUE(table->has_data(MetaObject::FILLED));

  auto column = MetaColumn::create();
  EXPECT_FALSE(column->get_data_text(MetaObject::SOURCE).has_value());
  column->set_data_text(MetaObject::SOURCE, "Name");
  EXPECT_EQ(column->get_data_text(MetaObject::SOURCE), "Name");
  // An entry that holds text reads as 0 when asked for as a number.
  EXPECT_EQ(column->get_data(MetaObject::SOURCE), 0);
  column->remove_data(MetaObject::SOURCE);
  EXPECT_FALSE(column->has_data(MetaObject::SOURCE));
}

TEST(MetaObject, ObjectDataTakesWritesFromTwoThreadsAtOnce) {
  // A worker marks what it filled while the main loop marks what the user checked, on one object:
  // keys come and go on both sides at once.
  auto table = MetaTable::create();
  // Few keys and many rounds: each key is rewritten 3125 times per thread (200000 / 64), so
  // inserts and removals on the two sides keep overlapping.
  constexpr int keys = 64;
  constexpr int rounds = 200000;
  std::atomic<int> ready{0};
  // Runs once on each thread with its own prefix. The two sides share the object's data but never
  // a key, which makes the final content predictable whatever the interleaving.
  auto mark = [&](const std::string& prefix) {
    std::vector<std::string> names;
    for (int k = 0; k < keys; ++k) names.push_back(prefix + std::to_string(k));
    ++ready;
    // Both threads wait here until the other has built its names; otherwise the first could finish
    // much of its work before the second starts.
    while (ready < 2) {
    }
    for (int i = 0; i < rounds; ++i) {
      table->set_data(names[i % keys], i);
      // Removes the slot that the next round writes again, so keys really vanish and return
      // instead of just changing value.
      if (i % 3 == 0) table->remove_data(names[(i + 1) % keys]);
      // The copy is thrown away. Its purpose is to make clone() read the object's data while the
      // other thread is inserting and removing.
      if (i % 5000 == 0) table->clone();
    }
  };
  std::thread worker(mark, "fill.");
  mark("selection.");
  // Must come before the checks below, and before the locals that the lambda holds by reference go
  // out of scope.
  worker.join();
  // What one thread alone leaves behind.
  std::map<int, std::int64_t> left;
  // Replays one thread's steps on a plain map. Slot 5 is last written in round 199941 (199936 +
  // 5), so both fill.5 and selection.5 must hold 199941. The final round, 199999, is not divisible
  // by 3 and removes nothing, so all 64 slots are present at the end.
  for (int i = 0; i < rounds; ++i) {
    left[i % keys] = i;
    if (i % 3 == 0) left.erase((i + 1) % keys);
  }
  for (const char* prefix : {"fill.", "selection."})
    for (int k = 0; k < keys; ++k) {
      const std::string name = prefix + std::to_string(k);
      EXPECT_EQ(table->has_data(name), left.count(k) == 1) << name;
      // Without this guard left[k] would insert a 0 for a missing slot and compare against that.
      if (left.count(k)) {
        EXPECT_EQ(table->get_data(name), left[k]) << name;
      }
    }
}

// A table as it looks after loading: children of each kind that the reset and clone tests count,
// an attribute, a comment and the filled mark. Those tests rely on the numbers and the order here:
// two columns, one index, one trigger, and three constraints with the foreign key first and the
// two checks after it.
std::shared_ptr<MetaTable> loaded_table() {
  auto table = MetaTable::create_with_names("shop", "shop", "orders");
  table->new_column("id", 6)->set_is_primary_key(true);
  table->new_column("total", 15);
  auto index = MetaIndex::create_with_names("shop", "shop", "orders", "idx_total");
  index->append("total ASC");
  table->get_indexes().push_back(index);
  table->get_constraints().push_back(MetaForeignKey::create_with_names("shop", "shop", "fk_customer"));
  table->get_constraints().push_back(MetaCheck::create_with_names("shop", "shop", "chk_total", "total > 0"));
  table->get_constraints().push_back(MetaCheck::create_with_names("shop", "shop", "chk_id", "id > 0"));
  table->get_triggers().push_back(MetaTrigger::create_with_body("shop", "shop", "trg", "SET @a = 1"));
  table->set_attribute("ENGINE", "InnoDB");
  table->set_comment("all orders");
  table->set_filled(true);
  return table;
}

TEST(MetaObject, ResetDropsLoadedChildrenAndTheMarkOnly) {
  auto table = loaded_table();
  // Stands for the result of an earlier comparison, which reset() must leave alone.
  table->diff()["comment"] = CHANGED;
  table->reset();
  EXPECT_TRUE(table->get_columns().empty());
  EXPECT_TRUE(table->get_indexes().empty());
  EXPECT_TRUE(table->get_constraints().empty());
  EXPECT_TRUE(table->get_triggers().empty());
  EXPECT_FALSE(table->has_data(MetaObject::FILLED));
  // What describes the table itself stays; what a reload would append again goes, or the children
  // would show up twice.
  EXPECT_EQ(table->get_name(), "orders");
  EXPECT_EQ(table->get_comment(), "all orders");
  EXPECT_EQ(table->get_attribute("ENGINE"), "InnoDB");
  // The last comparison stays readable after a reload.
  EXPECT_EQ(table->diff().at("comment"), CHANGED);

  auto database = MetaDatabase::create_with_name("shop");
  // The other classes keep different lists, so each needs its own look: schemas in a database,
  // column texts in an index, parameters in a routine.
  database->append("shop")->get_tables().push_back(MetaTable::create());
  database->reset();
  EXPECT_TRUE(database->get_schemas().empty());

  auto index = MetaIndex::create();
  index->append("a ASC");
  index->reset();
  EXPECT_TRUE(index->get_columns().empty());

  auto routine = MetaProcedure::create();
  routine->get_parameters().push_back("IN a INT");
  routine->reset();
  EXPECT_TRUE(routine->get_parameters().empty());
}

TEST(MetaObject, ResetPartialRemovesOneKindOnly) {
  auto table = loaded_table();
  // Checks share one list with the other constraints, so the removal has to go by each member's
  // kind: of three constraints the two checks go and the foreign key stays.
  table->reset_partial(DbObject::CHECK);
  ASSERT_EQ(table->get_constraints().size(), 1u);
  EXPECT_EQ(table->get_constraints()[0]->character(), DbObject::FOREIGN_KEY);
  EXPECT_EQ(table->get_columns().size(), 2u);
  EXPECT_EQ(table->get_indexes().size(), 1u);
  EXPECT_EQ(table->get_triggers().size(), 1u);
  // Unlike reset(), a partial reset keeps the filled mark.
  EXPECT_TRUE(table->is_filled());
}

TEST(MetaObject, CloneIsDeepAndIndependent) {
  auto table = loaded_table();
  // Object data on a child, to show that the copy carries it below the top level too.
  table->get_columns()[1]->set_data_text(MetaObject::SOURCE, "Total");
  table->diff()["comment"] = CHANGED;
  auto copy = table->clone_as<MetaTable>();
  ASSERT_TRUE(copy);

  EXPECT_TRUE(copy->is_filled());
  // Comparison results belong to the object that was compared and do not travel with a clone,
  // whereas the filled mark does.
  EXPECT_TRUE(copy->diff().empty());
  EXPECT_EQ(copy->get_comment(), "all orders");
  ASSERT_EQ(copy->get_columns().size(), 2u);
  // Different pointers: the children are cloned as well, not shared.
  EXPECT_NE(copy->get_columns()[0], table->get_columns()[0]);
  EXPECT_TRUE(copy->get_columns()[0]->get_is_primary_key());
  EXPECT_EQ(copy->get_columns()[1]->get_data_text(MetaObject::SOURCE), "Total");
  ASSERT_EQ(copy->get_constraints().size(), 3u);
  EXPECT_EQ(copy->get_constraints()[1]->character(), DbObject::CHECK);
  // The list holds constraints by their common base, so the cast both reaches get_check() and
  // proves that the member was cloned as a MetaCheck.
  EXPECT_EQ(std::dynamic_pointer_cast<MetaCheck>(copy->get_constraints()[1])->get_check(), "total > 0");

  // Changes the copy at both levels, its own lists and attributes as well as its children. A
  // shared child would show the change below: the original's index would then hold "id DESC" too.
  copy->get_columns()[0]->set_name("changed");
  copy->get_columns().pop_back();
  copy->get_indexes()[0]->append("id DESC");
  copy->get_constraints().clear();
  copy->set_attribute("ENGINE", "MyISAM");
  copy->get_triggers()[0]->set_body("SET @b = 2");

  EXPECT_EQ(table->get_columns()[0]->get_name(), "id");
  EXPECT_EQ(table->get_columns().size(), 2u);
  EXPECT_EQ(table->get_indexes()[0]->get_columns(), std::vector<std::string>{"total ASC"});
  EXPECT_EQ(table->get_constraints().size(), 3u);
  EXPECT_EQ(table->get_attribute("ENGINE"), "InnoDB");
  EXPECT_EQ(table->get_triggers()[0]->get_body(), "SET @a = 1");
}

TEST(MetaObject, CloneCopiesPrivilegesIndependently) {
  auto user = MetaUser::create_with_names("", "", "app@%");
  user->set_password("secret");
  user->set_privilege("SERVER", "SELECT=G,PROCESS=W");
  user->set_privilege("OBJECT", "TABLE:shop.orders");
  user->set_attribute("ROLES", "r1@%=true");
  auto copy = user->clone_as<MetaUser>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_password(), "secret");
  EXPECT_EQ(copy->get_privileges(), user->get_privileges());
  EXPECT_EQ(copy->get_attribute("ROLES"), "r1@%=true");

  // Edits the copy's map directly, changing one entry and erasing another; a map shared between
  // the two users would lose both in the original.
  copy->get_privileges()["SERVER"] = "SELECT=W";
  copy->get_privileges().erase("OBJECT");
  EXPECT_EQ(user->get_privilege("SERVER"), "SELECT=G,PROCESS=W");
  EXPECT_EQ(user->get_privilege("OBJECT"), "TABLE:shop.orders");
}

TEST(MetaObject, CloneOfASchemaCopiesEveryList) {
  auto schema = MetaSchema::create_with_names("shop", "shop");
  // A filled table inside the schema, so the clone has to go two levels down: schema to table,
  // table to columns.
  schema->get_tables().push_back(loaded_table());
  schema->get_views().push_back(MetaView::create_with_names("shop", "shop", "totals"));
  schema->get_routines().push_back(MetaFunction::create_with_names("shop", "shop", "f"));
  schema->get_routines().push_back(MetaProcedure::create_with_names("shop", "shop", "p"));
  schema->get_events().push_back(MetaEvent::create_with_names("shop", "shop", "e"));
  auto copy = schema->clone_as<MetaSchema>();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->get_tables().size(), 1u);
  EXPECT_NE(copy->get_tables()[0], schema->get_tables()[0]);
  EXPECT_EQ(copy->get_tables()[0]->get_columns().size(), 2u);
  ASSERT_EQ(copy->get_routines().size(), 2u);
  // Functions and procedures share one list. Each must come back as its own class and in the same
  // place.
  EXPECT_EQ(copy->get_routines()[0]->character(), DbObject::FUNCTION);
  EXPECT_EQ(copy->get_routines()[1]->character(), DbObject::PROCEDURE);
  EXPECT_EQ(copy->get_views().size(), 1u);
  EXPECT_EQ(copy->get_events().size(), 1u);
}

TEST(MetaClassify, KeepsMembersOfItsKind) {
  MetaList routines = {MetaFunction::create_with_names("shop", "shop", "f"),
                       MetaProcedure::create_with_names("shop", "shop", "p"),
                       MetaFunction::create_with_names("shop", "shop", "g")};
  // Keeps the members whose kind matches, in their old order: from f, p, g it takes f and g,
  // positions 0 and 2 of the source.
  auto functions = MetaClassify::create_with_array(DbObject::FUNCTION, "shop", "shop", "Functions", routines);
  EXPECT_EQ(functions->character(), DbObject::FUNCTION);
  EXPECT_EQ(functions->get_name(), "Functions");
  EXPECT_EQ(functions->get_schema(), "shop");
  ASSERT_EQ(functions->get_children().size(), 2u);
  // The same pointer as in the source list: members are shared with the classifier, not cloned.
  EXPECT_EQ(functions->get_children()[0], routines[0]);
  EXPECT_EQ(functions->get_children()[1], routines[2]);

  auto procedures = MetaClassify::create_with_array(DbObject::PROCEDURE, "shop", "shop", "Procedures", routines);
  ASSERT_EQ(procedures->get_children().size(), 1u);
  EXPECT_EQ(procedures->get_children()[0], routines[1]);

  // CLASSIFIER as the kind means no filtering, so all three routines are kept.
  auto all = MetaClassify::create_with_array(DbObject::CLASSIFIER, "shop", "shop", "All", routines);
  EXPECT_EQ(all->get_children().size(), 3u);

  // A snapshot: members added to the source list later do not appear.
  MetaList tables;
  auto node = MetaClassify::create_with_array(DbObject::TABLE, "shop", "shop", "Tables", tables);
  tables.push_back(MetaTable::create());
  EXPECT_TRUE(node->get_children().empty());
}

}  // namespace
}  // namespace meta_object_test
