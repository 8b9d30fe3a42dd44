// The property table is what the JSON serialiser writes and reads and what clones copy: every field
// of a meta object's state must be reachable through it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_exclude.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_materialized.hpp"
#include "marnel/meta/meta_role.hpp"
#include "marnel/meta/meta_rule.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "marnel/meta/meta_user.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"

namespace meta_properties_test {
namespace {

using namespace orvandel::model::meta;
using orvandel::model::core::ClassInfo;
using orvandel::model::core::PropertyInfo;
using orvandel::model::core::ValueKind;
using Names = std::vector<std::string>;

// The properties that come first in each class's list. Order counts, because the test compares
// whole vectors.
const Names kBase = {"name", "schema", "database", "comment", "attributes"};

// Puts a class's own properties behind the common ones, the order in which properties() must
// report them. Works on a copy, so kBase stays as it is for the next row.
Names with_base(const Names& own) {
  Names all = kBase;
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

// The expected property table of one class, split by how a property is handled. A new property on
// a listed class needs an entry here, or the comparison fails.
struct Layout {
  const ClassInfo* info;
  Names writable;    // scalar and text-list properties: written to JSON and copied
  Names containers;  // child lists
};

// Names are listed in the order properties() yields them, inherited ones first. An empty second
// list marks a class without child lists. Subclasses repeat what they inherit: MetaMaterialized
// has the same row as MetaView.
const Layout kLayouts[] = {
    {&MetaDatabase::class_info(), kBase, {"schemas"}},
    {&MetaSchema::class_info(), kBase, {"tables", "views", "miews", "routines", "events"}},
    {&MetaTable::class_info(), kBase, {"columns", "indexes", "constraints", "triggers", "rules"}},
    {&MetaView::class_info(), with_base({"definition"}), {"columns"}},
    {&MetaMaterialized::class_info(), with_base({"definition"}), {"columns"}},
    {&MetaColumn::class_info(),
     with_base({"data-type",      "raw-type",
                "length",         "scale",
                "ordinal",        "after",
                "not-null",       "default-value",
                "auto-increment", "update-timestamp",
                "is-primary-key", "primary-ordinal",
                "primary-order",  "primary-length",
                "is-unsigned",    "is-fill-zero",
                "is-binary",      "charset",
                "collation",      "enum-values",
                "is-virtual",     "is-generated-always",
                "virtual-type",   "expression",
                "is-selected"}),
     {}},
    {&MetaIndex::class_info(),
     with_base({"entity", "kind", "method", "key-block-size", "parser", "algorithm", "lock", "columns"}),
     {}},
    {&MetaForeignKey::class_info(),
     with_base({"local-columns", "refer-schema", "refer-table", "refer-columns", "match-method", "update-action",
                "delete-action"}),
     {}},
    {&MetaCheck::class_info(), with_base({"check", "enforced"}), {}},
    {&MetaUnique::class_info(), with_base({"columns"}), {}},
    {&MetaExclude::class_info(), with_base({"columns"}), {}},
    {&MetaRule::class_info(), with_base({"event", "definition"}), {}},
    {&MetaTrigger::class_info(),
     with_base({"target", "definer", "timing", "event", "for-each", "order", "order-trigger", "body"}),
     {}},
    {&MetaExternal::class_info(), with_base({"return-type", "body", "parameters"}), {}},
    {&MetaEvent::class_info(), with_base({"definer", "kind", "schedule", "state", "completion", "body"}), {}},
    {&MetaUser::class_info(), with_base({"password", "privileges"}), {}},
    {&MetaRole::class_info(), with_base({"password", "privileges"}), {}},
    {&MetaClassify::class_info(), with_base({"kind"}), {"children"}},
};

TEST(MetaProperties, EveryClassListsItsStateAsProperties) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.info->name());
    Names writable, containers;
    for (const PropertyInfo* property : layout.info->properties()) {
      // Reading is required of child lists too, even though they cannot be set through the table.
      EXPECT_TRUE(property->readable()) << property->name;
      // Sorts each property into one of two groups. A writable one can be copied by get and set; a
      // child list has no setter and needs copy_into instead. A property with neither would
      // silently get lost in a copy, so it is reported by name.
      if (property->writable()) writable.push_back(property->name);
      else if (property->kind == ValueKind::OTHER && property->copy_into) containers.push_back(property->name);
      else ADD_FAILURE() << "neither copied nor written: " << property->name;
    }
    // Compares content and order, so moving a property in a class shows up here as well.
    EXPECT_EQ(writable, layout.writable);
    EXPECT_EQ(containers, layout.containers);
  }
}

// The declared kind decides how wide a value may be on its way through a property. With a narrower
// kind, large values would be cut: the primary length of 1 << 40 used further down does not fit in
// 32 bits.
TEST(MetaProperties, NumericFieldsKeepTheirWidth) {
  const ClassInfo& column = MetaColumn::class_info();
  EXPECT_EQ(column.find_property("length")->kind, ValueKind::INT64);
  EXPECT_EQ(column.find_property("scale")->kind, ValueKind::UCHAR);
  EXPECT_EQ(column.find_property("primary-order")->kind, ValueKind::UCHAR);
  EXPECT_EQ(column.find_property("primary-length")->kind, ValueKind::UINT64);
  EXPECT_EQ(column.find_property("data-type")->kind, ValueKind::INT);
  EXPECT_EQ(MetaIndex::class_info().find_property("key-block-size")->kind, ValueKind::UINT64);
  EXPECT_EQ(MetaClassify::class_info().find_property("kind")->kind, ValueKind::ENUM);
}

// What a serialiser does: a fresh instance of the class receives every writable property.
std::shared_ptr<MetaObject> copy_through_properties(const MetaObject& source) {
  // Creates an instance of the source's actual class, not of the static type MetaObject, so the
  // copy has the same property table as the source.
  auto copy = std::dynamic_pointer_cast<MetaObject>(source.get_class_info().create());
  // Child lists are not writable and are skipped, which is why the test below uses objects without
  // children.
  for (const PropertyInfo* property : source.get_class_info().properties())
    if (property->writable()) property->set(*copy, property->get(source));
  return copy;
}

TEST(MetaProperties, LeafObjectsSurviveACopyThroughTheirProperties) {
  auto index = MetaIndex::create_with_names("shop", "shop", "orders", "idx");
  // A length and a direction inside the text: the column entry must come back character for
  // character.
  index->append("a(10) ASC");
  index->append("b DESC");
  index->set_key_block_size(8);
  index->set_attribute("VISIBLE", "true");
  index->set_attribute("USING", "BTREE");

  auto user = MetaUser::create_with_names("", "", "app@%");
  user->set_password("secret");
  // Map entries are set as KEY=VALUE texts, as the last test shows. This value has equals signs
  // and a comma of its own, so it must not be split at those.
  user->set_privilege("SERVER", "SELECT=G,PROCESS=W");
  user->set_privilege("TABLE:shop.orders", "SELECT=W");
  user->set_attribute("ROLES", "r1@%=true,r2@%=false");
  // An empty value must arrive as an entry with empty text, not vanish from the map.
  user->set_attribute("PARTITIONED", "");

  auto column = MetaColumn::create_with_type("total", 15, "decimal");
  column->set_length(10);
  column->set_scale(2);
  // 1099511627776, beyond 32 bits, so a narrowing anywhere between get and set would change it.
  column->set_primary_length(1ull << 40);
  column->set_default_value("EMPYT STRING");
  column->set_is_unsigned(true);

  auto routine = MetaExternal::create_with_names("shop", "shop", "udf");
  // get_parameters() returns a reference, so this assignment replaces the routine's own list.
  routine->get_parameters() = {"IN a INT", "OUT b TEXT"};
  routine->set_return_type("INTEGER");

  auto trigger = MetaTrigger::create_with_body("shop", "shop", "trg", "SET @a = 1");
  // Order and order trigger are separate properties, and both have to reach the copy.
  trigger->set_order("FOLLOWS");
  trigger->set_order_trigger("other");

  auto patcher = orvandel::model::transform::Patcher::create();
  for (const std::shared_ptr<MetaObject>& object :
       std::vector<std::shared_ptr<MetaObject>>{index, user, column, routine, trigger}) {
    SCOPED_TRACE(object->get_class_info().name());
    auto copy = copy_through_properties(*object);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_attributes(), object->get_attributes());
    // Compares the two models and records what differs in the copy's diff(), which the next line
    // reads.
    EXPECT_EQ(patcher->diff_model(*object, *copy), IDENTICAL);
    // The streamed part is evaluated when the expectation fails, so begin() is read with at least
    // one entry in the map, and the message names the first property that differs.
    EXPECT_TRUE(copy->diff().empty()) << copy->diff().begin()->first;
  }
  // Made again with the concrete type, to look at the privilege and the empty attribute directly
  // rather than through the comparison.
  auto user_copy = std::dynamic_pointer_cast<MetaUser>(copy_through_properties(*user));
  EXPECT_EQ(user_copy->get_privilege("SERVER"), "SELECT=G,PROCESS=W");
  EXPECT_EQ(user_copy->get_attribute("PARTITIONED"), "");
}

TEST(MetaProperties, MapPropertiesNotifyOnChange) {
  auto table = MetaTable::create();
  std::vector<std::string> notified;
  table->signal_notify().connect([&](const std::string& name) { notified.push_back(name); });
  table->set_property("attributes", orvandel::model::core::PropertyValue::from_strings({"ENGINE=InnoDB"}));
  // The same content a second time: setting a map to what it already holds must not notify, so one
  // name is expected in the list, not two.
  table->set_property("attributes", orvandel::model::core::PropertyValue::from_strings({"ENGINE=InnoDB"}));
  EXPECT_EQ(notified, Names{"attributes"});
  EXPECT_EQ(table->get_attribute("ENGINE"), "InnoDB");
}

}  // namespace
}  // namespace meta_properties_test
