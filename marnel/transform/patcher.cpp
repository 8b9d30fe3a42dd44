#include "marnel/transform/patcher.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "marnel/meta/meta_relation.hpp"

namespace orvandel::model::transform {

using core::PropertyInfo;
using core::PropertyValue;
using core::ValueKind;
using meta::AttributeMap;
using meta::DiffMap;
using meta::DiffState;
using meta::MetaList;
using meta::MetaObject;
using meta::SliceMap;

namespace {

// Where an object sits, or how a view marks it, rather than what it is.
bool is_placement(const std::string& property) {
  return property == "database" || property == "schema" || property == "ordinal" || property == "after" ||
         property == "is-selected";
}

// Compared on their own, as maps.
bool is_map(const std::string& property) { return property == "attributes" || property == "privileges"; }

std::string value_text(const PropertyValue& value) {
  struct Text {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return Glib::Ascii::dtostr(v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const Glib::DateTime& v) const { return v ? v.format_iso8601().raw() : std::string(); }
    std::string operator()(const std::vector<std::string>& v) const {
      std::string text;
      for (const auto& item : v) text += (text.empty() ? "" : ",") + item;
      return text;
    }
    std::string operator()(const std::shared_ptr<void>&) const { return {}; }
  };
  return std::visit(Text{}, value.data());
}

void compare_maps(const AttributeMap& before, const AttributeMap& after, const std::string& prefix, DiffMap& diff,
                  SliceMap& slice) {
  for (const auto& [key, value] : before) {
    slice[prefix + key] = value;
    auto found = after.find(key);
    if (found == after.end()) diff[prefix + key] = meta::REMOVED;
    else if (found->second != value) diff[prefix + key] = meta::CHANGED;
  }
  for (const auto& [key, value] : after)
    if (!before.count(key)) diff[prefix + key] = meta::ADDED;
}

// An object without a counterpart carries no result of an earlier comparison.
void clear_maps(MetaObject& object) {
  object.diff().clear();
  object.slice().clear();
  for (const meta::ChildList& list : object.child_lists())
    for (const auto& child : list.items(object))
      if (child) clear_maps(*child);
}

DiffState compare(const MetaObject& origin, MetaObject& editing);

const MetaObject* find_unpaired(const MetaList& list, const std::string& name,
                                const std::set<const MetaObject*>& paired) {
  for (const auto& item : list)
    if (item && item->get_name() == name && !paired.count(item.get())) return item.get();
  return nullptr;
}

// A column moved when the column before it, counting only columns present on both sides, differs.
void mark_moved(const std::vector<std::pair<const MetaObject*, MetaObject*>>& pairs, const MetaList& before,
                const std::string& prefix, DiffMap& diff) {
  std::vector<const MetaObject*> origin_order;
  for (const auto& item : before)
    for (const auto& [from, to] : pairs)
      if (from == item.get()) origin_order.push_back(from);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const MetaObject* previous_now = i > 0 ? pairs[i - 1].first : nullptr;
    auto at = std::find(origin_order.begin(), origin_order.end(), pairs[i].first);
    const MetaObject* previous_then = at == origin_order.begin() ? nullptr : *(at - 1);
    if (previous_now != previous_then) {
      pairs[i].second->diff()["after"] = meta::CHANGED;
      diff[prefix + pairs[i].second->get_name()] = meta::CHANGED;
    }
  }
}

void compare_lists(const MetaObject& origin, MetaObject& editing) {
  DiffMap& diff = editing.diff();
  for (const meta::ChildList& list : editing.child_lists()) {
    MetaList before;
    for (const meta::ChildList& other : origin.child_lists())
      if (other.name == list.name) before = other.items(origin);
    const std::string prefix = list.name + ".";
    std::set<const MetaObject*> paired;
    std::vector<std::pair<const MetaObject*, MetaObject*>> pairs;
    for (const auto& child : list.items(editing)) {
      if (!child) continue;
      const MetaObject* match = find_unpaired(before, child->get_name(), paired);
      if (!match) {
        clear_maps(*child);
        diff[prefix + child->get_name()] = meta::ADDED;
        continue;
      }
      paired.insert(match);
      pairs.emplace_back(match, child.get());
      if (compare(*match, *child) != meta::IDENTICAL) diff[prefix + child->get_name()] = meta::CHANGED;
    }
    for (const auto& item : before)
      if (item && !paired.count(item.get())) diff[prefix + item->get_name()] = meta::REMOVED;
    if (list.name == "columns") mark_moved(pairs, before, prefix, diff);
  }
}

DiffState compare(const MetaObject& origin, MetaObject& editing) {
  DiffMap& diff = editing.diff();
  SliceMap& slice = editing.slice();
  diff.clear();
  slice.clear();

  const core::ClassInfo& info = editing.get_class_info();
  if (&origin.get_class_info() != &info) diff["class"] = meta::CHANGED;
  for (const PropertyInfo* property : origin.get_class_info().properties()) {
    if (!property->get || property->kind == ValueKind::OTHER || is_map(property->name)) continue;
    PropertyValue before = property->get(origin);
    slice[property->name] = value_text(before);
    if (is_placement(property->name)) continue;
    const PropertyInfo* counterpart = info.find_property(property->name);
    if (!counterpart || !counterpart->get || !(counterpart->get(editing) == before))
      diff[property->name] = meta::CHANGED;
  }

  const char* prefix = editing.character() == meta::DbObject::TABLE ? "options." : "attributes.";
  compare_maps(origin.get_attributes(), editing.get_attributes(), prefix, diff, slice);
  auto* relation_before = dynamic_cast<const meta::MetaRelation*>(&origin);
  auto* relation_after = dynamic_cast<const meta::MetaRelation*>(&editing);
  if (relation_before && relation_after)
    compare_maps(relation_before->get_privileges(), relation_after->get_privileges(), "privileges.", diff, slice);

  compare_lists(origin, editing);
  return diff.empty() ? meta::IDENTICAL : meta::CHANGED;
}

}  // namespace

std::shared_ptr<Patcher> Patcher::create() { return std::make_shared<Patcher>(); }

DiffState Patcher::diff_model(const MetaObject& origin, MetaObject& editing) const { return compare(origin, editing); }

}  // namespace orvandel::model::transform
