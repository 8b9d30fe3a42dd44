/*
 * Implements what the database object models share: named properties, an attribute map, object
 * data and the comparison maps. Clone and reset are generic: clone copies the writable properties
 * of the class info, and both walk the lists that the virtual child_lists returns, so a derived
 * class joins in by describing its state there. Object data is accessed under a lock; attributes,
 * child lists and comparison maps have none here.
 */
#include "marnel/meta/meta_object.hpp"

#include <array>
#include <cstdint>

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaObject::class_info() {
  static const ClassInfo info =
      ClassBuilder<MetaObject>("OrvandelModelMetaMetaObject")
          .property("name", &MetaObject::get_name, &MetaObject::set_name)
          .property("schema", &MetaObject::get_schema, &MetaObject::set_schema)
          .property("database", &MetaObject::get_database, &MetaObject::set_database)
          .property("comment", &MetaObject::get_comment, &MetaObject::set_comment)
          .property("attributes", &MetaObject::get_attribute_entries, &MetaObject::set_attribute_entries)
          .abstract()
          .build();
  return info;
}

MetaObject::~MetaObject() = default;

MetaObject::Comparison& MetaObject::comparison() {
  // Made on the first non-const access, even if the caller only reads.
  if (!m_comparison) m_comparison = std::make_unique<Comparison>();
  return *m_comparison;
}

const DiffMap& MetaObject::diff() const {
  // Const access creates nothing: an object without comparison results returns this shared empty
  // map.
  static const DiffMap none;
  return m_comparison ? m_comparison->diff : none;
}

const SliceMap& MetaObject::slice() const {
  static const SliceMap none;
  return m_comparison ? m_comparison->slice : none;
}

std::mutex& MetaObject::data_lock() const {
  // A mutex in every object made each of 20,000 listed tables a tenth larger. A section under one
  // is a lookup in a small map and takes no other lock.
  static std::array<std::mutex, 64> locks;
  // Division drops low address bits that alignment keeps mostly constant. With an alignment of 16,
  // address 4096 gives 256 and lock 0, and address 4112 gives 257 and lock 1. Unrelated objects
  // can share a lock, so code that holds one must not take another object's.
  return locks[(reinterpret_cast<std::uintptr_t>(this) / alignof(std::max_align_t)) % locks.size()];
}

std::optional<std::string> MetaObject::get_attribute(const std::string& key) const {
  auto found = m_attributes.find(key);
  if (found == m_attributes.end()) return std::nullopt;
  return found->second;
}

std::string MetaObject::get_attribute_or(const std::string& key, const std::string& fallback) const {
  auto found = m_attributes.find(key);
  return found == m_attributes.end() ? fallback : found->second;
}

void MetaObject::set_attribute(const std::string& key, const std::string& value) { m_attributes[key] = value; }

bool MetaObject::remove_attribute(const std::string& key) { return m_attributes.erase(key) > 0; }

std::vector<std::string> map_entries(const AttributeMap& map) {
  std::vector<std::string> entries;
  entries.reserve(map.size());
  for (const auto& [key, value] : map) entries.push_back(key + "=" + value);
  return entries;
}

AttributeMap map_from_entries(const std::vector<std::string>& entries) {
  AttributeMap map;
  for (const auto& entry : entries) {
    // Splits at the first equals sign, so "A=b=c" gives key A and value b=c. An entry without one
    // becomes a key with empty text, and a repeated key keeps its last value.
    auto equal = entry.find('=');
    if (equal == std::string::npos) map[entry] = "";
    else map[entry.substr(0, equal)] = entry.substr(equal + 1);
  }
  return map;
}

std::vector<std::string> MetaObject::get_attribute_entries() const { return map_entries(m_attributes); }

void MetaObject::set_attribute_entries(const std::vector<std::string>& entries) {
  AttributeMap map = map_from_entries(entries);
  // Equal content ends here without a signal; set_attribute and edits in place emit none either.
  if (map == m_attributes) return;
  m_attributes = std::move(map);
  signal_notify().emit("attributes");
}

std::string MetaObject::fullname(bool with_kind, bool with_database) const {
  DbObject kind = character();
  bool container = kind == DbObject::DATABASE || kind == DbObject::SCHEMA;
  std::string text;
  if (kind != DbObject::DATABASE) {
    // A container is compared by its own name. With the database requested, database main, schema
    // shop and table orders give main.shop.orders; if the database is also shop, the result is
    // shop.orders.
    const std::string& parent = container ? m_name : m_schema;
    if (with_database && !m_database.empty() && m_database != parent) text = m_database + ".";
    if (!container && !m_schema.empty()) text += m_schema + ".";
  }
  text += m_name;
  if (with_kind) {
    if (container) text += ".*";
    text = to_string(kind) + ":" + text;
  }
  return text;
}

void MetaObject::reset() {
  for (const ChildList& list : child_lists()) list.assign(*this, {});
  remove_data(FILLED);
}

std::shared_ptr<MetaObject> MetaObject::clone() const {
  // Creating through the class info gives the copy this object's run-time class.
  auto copy = std::dynamic_pointer_cast<MetaObject>(get_class_info().create());
  if (!copy) return nullptr;
  for (const core::PropertyInfo* property : get_class_info().properties())
    if (property->get && property->writable()) property->set(*copy, property->get(*this));
  for (const ChildList& list : child_lists()) {
    MetaList children;
    for (const auto& child : list.items(*this))
      if (child) children.push_back(child->clone());
    // A child whose clone is null is dropped here, because assign keeps just the elements whose
    // cast succeeds.
    list.assign(*copy, children);
  }
  {
    // The copy's map is written directly: set_data on it would take a second lock, which may be
    // the very mutex already held.
    std::lock_guard lock(data_lock());
    copy->m_data = m_data;
  }
  return copy;
}

void MetaObject::set_data(const std::string& key, std::int64_t value) {
  std::lock_guard lock(data_lock());
  m_data[key] = value;
}

std::int64_t MetaObject::get_data(const std::string& key) const {
  std::lock_guard lock(data_lock());
  auto found = m_data.find(key);
  if (found == m_data.end()) return 0;
  if (auto* value = std::get_if<std::int64_t>(&found->second)) return *value;
  return 0;
}

void MetaObject::set_data_text(const std::string& key, const std::string& text) {
  std::lock_guard lock(data_lock());
  m_data[key] = text;
}

std::optional<std::string> MetaObject::get_data_text(const std::string& key) const {
  std::lock_guard lock(data_lock());
  auto found = m_data.find(key);
  if (found == m_data.end()) return std::nullopt;
  if (auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

bool MetaObject::has_data(const std::string& key) const {
  std::lock_guard lock(data_lock());
  return m_data.count(key) > 0;
}

void MetaObject::remove_data(const std::string& key) {
  std::lock_guard lock(data_lock());
  m_data.erase(key);
}

const std::vector<ChildList>& MetaObject::child_lists() const {
  static const std::vector<ChildList> none;
  return none;
}

}  // namespace orvandel::model::meta
