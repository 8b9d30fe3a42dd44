#include "interface/model/meta_json.hpp"

#include <map>
#include <string>
#include <vector>

#include <json-glib/json-glib.h>

#include "interface/model/json_member.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_exclude.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_rule.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_unique.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"

namespace orvandel::interface::model {

namespace meta = ::orvandel::model::meta;
using ::orvandel::model::core::ClassInfo;
using vossa::contracts::serialization::IJsonSerializer;

namespace {
// The classes an entity's object and its children can have.
const ClassInfo* find_class(const std::string& name) {
  static const std::vector<const ClassInfo*> classes = {
      &meta::MetaTable::class_info(),  &meta::MetaView::class_info(),       &meta::MetaColumn::class_info(),
      &meta::MetaIndex::class_info(),  &meta::MetaForeignKey::class_info(), &meta::MetaCheck::class_info(),
      &meta::MetaUnique::class_info(), &meta::MetaExclude::class_info(),    &meta::MetaTrigger::class_info(),
      &meta::MetaRule::class_info(),
  };
  for (const auto* info : classes)
    if (info->name() == name) return info;
  return nullptr;
}
}  // namespace

namespace {
// The property members of `object`, as the serialisation contract writes them.
JsonNode* property_members(const ::orvandel::model::core::Object& object) {
  JsonBuilder* builder = json_builder_new();
  json_builder_begin_object(builder);
  IJsonSerializer::serialize_properties(builder, object);
  json_builder_end_object(builder);
  JsonNode* root = json_builder_get_root(builder);
  g_object_unref(builder);
  return root;
}

// The members a new object of the class has, kept for the life of the process.
JsonObject* defaults_of(const ClassInfo& info) {
  static std::map<const ClassInfo*, JsonNode*> defaults;
  auto found = defaults.find(&info);
  if (found != defaults.end()) return found->second ? json_node_get_object(found->second) : nullptr;
  auto fresh = info.instantiable() ? info.create() : nullptr;
  JsonNode* node = fresh ? property_members(*fresh) : nullptr;
  defaults[&info] = node;
  return node ? json_node_get_object(node) : nullptr;
}
}  // namespace

void MetaJson::write(JsonBuilder* builder, const meta::MetaObject& object) {
  g_return_if_fail(builder != nullptr);
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "class");
  json_builder_add_string_value(builder, object.get_class_info().name().c_str());
  // A member that holds what a new object has anyway is left out: reading starts from a new object.
  JsonObject* defaults = defaults_of(object.get_class_info());
  JsonNode* members = property_members(object);
  JsonObjectIter iter;
  const char* name = nullptr;
  JsonNode* value = nullptr;
  json_object_iter_init_ordered(&iter, json_node_get_object(members));
  while (json_object_iter_next_ordered(&iter, &name, &value)) {
    JsonNode* standard = defaults ? json_object_get_member(defaults, name) : nullptr;
    if (standard && json_node_equal(standard, value)) continue;
    json_builder_set_member_name(builder, name);
    json_builder_add_value(builder, json_node_copy(value));
  }
  json_node_unref(members);
  for (const auto& list : object.child_lists()) {
    json_builder_set_member_name(builder, list.name.c_str());
    json_builder_begin_array(builder);
    for (const auto& child : list.items(object))
      if (child) write(builder, *child);
    json_builder_end_array(builder);
  }
  json_builder_end_object(builder);
}

std::shared_ptr<meta::MetaObject> MetaJson::read(JsonObject* json, const ClassInfo& expected) {
  g_return_val_if_fail(json != nullptr, nullptr);
  const ClassInfo* info = &expected;
  if (auto name = json_member::get_string(json, "class")) {
    const ClassInfo* named = find_class(*name);
    if (!named || !named->is_a(expected)) return nullptr;
    info = named;
  }
  if (!info->instantiable()) return nullptr;
  auto object = std::dynamic_pointer_cast<meta::MetaObject>(info->create());
  if (!object) return nullptr;
  IJsonSerializer::deserialize_properties(json, *object);
  for (const auto& list : object->child_lists()) {
    JsonNode* member = json_object_get_member(json, list.name.c_str());
    if (!member || !JSON_NODE_HOLDS_ARRAY(member)) continue;
    JsonArray* array = json_node_get_array(member);
    meta::MetaList children;
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* element = json_array_get_element(array, i);
      if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
      JsonObject* child = json_node_get_object(element);
      const ClassInfo* child_class = find_class(json_member::get_string(child, "class").value_or(""));
      if (!child_class) continue;
      if (auto made = read(child, *child_class)) children.push_back(made);
    }
    list.assign(*object, children);
  }
  return object;
}

}  // namespace orvandel::interface::model
