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
#include "vossa/contracts/serialization/member_reading.hpp"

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

namespace {
// A member as the serialisation contract reads it: a value only; null or a container gives the
// zero value of the kind.
class TreeMember {
public:
  explicit TreeMember(ContentValue value) : node(value) {}

  std::int64_t int_value() const { return node.is_value() ? node.get_int() : 0; }
  double double_value() const { return node.is_value() ? node.get_double() : 0.0; }
  bool bool_value() const { return node.is_value() && node.get_boolean(); }
  std::string string_value() const { return std::string(node.get_string().value_or("")); }
  bool is_array() const { return node.is_array(); }
  std::size_t size() const { return node.size(); }
  // Elements are asked for in order: each is found from the one before.
  TreeMember at(std::size_t i) const {
    if (i == 0 || !(i == m_at + 1 && m_last)) m_last = node.at(i);
    else m_last = m_last.next();
    m_at = i;
    return TreeMember(m_last);
  }

private:
  ContentValue node;
  mutable std::size_t m_at = 0;
  mutable ContentValue m_last;
};
}  // namespace

void MetaJson::read_properties(ContentValue json, ::orvandel::model::core::Object& object) {
  g_return_if_fail(json.is_object());
  const auto& info = object.get_class_info();
  // Objects of one class mostly list their members in one order: the property found for the
  // member in the same place of the last object is taken again when the names match.
  struct Found {
    const ClassInfo* info;
    std::string name;
    const ::orvandel::model::core::PropertyInfo* property;
  };
  thread_local std::vector<Found> found;
  std::size_t place = 0;
  for (ContentValue member = json.first(); member; member = member.next(), ++place) {
    const std::string_view name = member.key();
    if (name == "class") continue;
    if (place >= found.size()) found.resize(place + 1);
    Found& last = found[place];
    if (last.info != &info || last.name != name) last = {&info, std::string(name), info.find_property(name)};
    const auto* property = last.property;
    // A construct-only property cannot change once the object exists.
    if (!property || !property->writable() || (property->flags & ::orvandel::model::core::CONSTRUCT_ONLY)) continue;
    auto value = vossa::contracts::serialization::read_member(*property, TreeMember{member});
    if (value.is_set()) property->set(object, value);
  }
}

std::shared_ptr<meta::MetaObject> MetaJson::read(ContentValue json, const ClassInfo& expected) {
  g_return_val_if_fail(json.is_object(), nullptr);
  const ClassInfo* info = &expected;
  if (auto name = json_member::get_string(json, "class")) {
    const ClassInfo* named = find_class(*name);
    if (!named || !named->is_a(expected)) return nullptr;
    info = named;
  }
  if (!info->instantiable()) return nullptr;
  auto object = std::dynamic_pointer_cast<meta::MetaObject>(info->create());
  if (!object) return nullptr;
  read_properties(json, *object);
  for (const auto& list : object->child_lists()) {
    ContentValue member = json.member(list.name);
    if (!member.is_array()) continue;
    meta::MetaList children;
    for (ContentValue child = member.first(); child; child = child.next()) {
      if (!child.is_object()) continue;
      const ClassInfo* child_class = find_class(json_member::get_string(child, "class").value_or(""));
      if (!child_class) continue;
      if (auto made = read(child, *child_class)) children.push_back(made);
    }
    list.assign(*object, children);
  }
  return object;
}

}  // namespace orvandel::interface::model
