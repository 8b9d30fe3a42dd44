#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "marnel/core/object.hpp"
#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_batch.hpp"

namespace orvandel::model::meta {

class MetaObject;

// Values of a difference map and results of a comparison.
enum DiffState : int {
  IDENTICAL = 1,
  REMOVED = 2,  // only in the object compared with (the loaded copy)
  ADDED = 4,    // only in the object that carries the map (the edited copy)
  CHANGED = 8,  // in both, different
};

using AttributeMap = std::map<std::string, std::string>;
using DiffMap = std::map<std::string, int>;
using SliceMap = std::map<std::string, std::string>;
using MetaList = std::vector<std::shared_ptr<MetaObject>>;

// One ordered list of child objects of a meta class, seen through the base type. Cloning, resetting
// and comparing walk these; `name` is the list's property name and the first part of its
// difference keys ("columns.<name>").
struct ChildList {
  std::string name;
  std::function<MetaList(const MetaObject&)> items;
  // Replaces the list's content; elements of another class than the list holds are left out.
  std::function<void(MetaObject&, const MetaList&)> assign;
};

// Base of every database object model. Its state lives in properties of the class info, so that
// the generic JSON serialiser and `clone` reach all of it:
//   - names and typed fields: scalar properties;
//   - attribute map (and a relation's privilege map): one writable text-list property of
//     "KEY=VALUE" entries, besides the map itself for editing in place;
//   - ordered child lists: read-only container properties, listed by `child_lists`.
// Not part of that state: the object data marks ("FILLED", "SOURCE", "SELECTION"), and the difference
// and slice maps, which hold the last comparison's result.
class MetaObject : public core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  // Object data keys shared by the libraries.
  static constexpr const char* FILLED = "FILLED";        // integer: 1 once loaded from the server
  static constexpr const char* SOURCE = "SOURCE";        // text: the mapped source column of an import
  static constexpr const char* SELECTION = "SELECTION";  // integer: check state in trees

  ~MetaObject() override;

  virtual DbObject character() const = 0;
  template <class T> bool is_a() const { return get_class_info().is_a(T::class_info()); }

  ORVANDEL_PROPERTY(std::string, name)
  ORVANDEL_PROPERTY(std::string, schema)
  ORVANDEL_PROPERTY(std::string, database)
  ORVANDEL_PROPERTY(std::string, comment)

public:
  // Upper-case keys, text values ("true"/"false" for flags). Edited in place.
  AttributeMap& get_attributes() { return m_attributes; }
  const AttributeMap& get_attributes() const { return m_attributes; }
  std::optional<std::string> get_attribute(const std::string& key) const;
  // The value, or `fallback` when the key is absent.
  std::string get_attribute_or(const std::string& key, const std::string& fallback = {}) const;
  void set_attribute(const std::string& key, const std::string& value);
  bool remove_attribute(const std::string& key);
  void clear_attributes() { m_attributes.clear(); }
  // Property form of the map: "KEY=VALUE" entries in key order.
  std::vector<std::string> get_attribute_entries() const;
  void set_attribute_entries(const std::vector<std::string>& entries);

  // "schema.name" ("name" without a schema). With `with_database` a database that differs from the
  // schema goes in front; with `with_kind` the kind's text and ":" go in front, and a database or a
  // schema ends in ".*" ("TABLE:shop.orders", "DATABASE:shop.*"), the form of privilege keys.
  std::string fullname(bool with_kind = false, bool with_database = false) const;

  // Drops what was loaded from the server: the child lists (and the list fields that loading
  // appends to) and the "FILLED" mark. Names, typed fields, attributes and the difference map stay.
  virtual void reset();

  // An independent deep copy: every property, the children (cloned), the attribute and privilege
  // maps and the object data. The difference and slice maps start empty.
  std::shared_ptr<MetaObject> clone() const;
  template <class T> std::shared_ptr<T> clone_as() const { return std::dynamic_pointer_cast<T>(clone()); }

  // The difference map of the last comparison that this object took part in as the edited side: one
  // live map, which a script builder may edit and read back within one build.
  DiffMap& diff() { return comparison().diff; }
  const DiffMap& diff() const;
  // The loaded copy's values under the same keys, as texts.
  SliceMap& slice() { return comparison().slice; }
  const SliceMap& slice() const;

  // Object data: named integers and texts that are not part of the object's state. Safe from any
  // thread: a worker that fills an object marks it while the main loop marks the user's choices.
  void set_data(const std::string& key, std::int64_t value);
  std::int64_t get_data(const std::string& key) const;  // 0 when absent or a text
  void set_data_text(const std::string& key, const std::string& text);
  std::optional<std::string> get_data_text(const std::string& key) const;
  bool has_data(const std::string& key) const;
  void remove_data(const std::string& key);
  bool is_filled() const { return get_data(FILLED) != 0; }
  void set_filled(bool filled) { set_data(FILLED, filled ? 1 : 0); }

  // The ordered child lists of this class, inherited ones included; none for a leaf.
  virtual const std::vector<ChildList>& child_lists() const;

protected:
  MetaObject() = default;

  template <class T>
  static std::shared_ptr<T> make_named(const std::string& database, const std::string& schema, const std::string& name,
                                       const MetaBatch* batch = nullptr) {
    auto object = batch ? batch->make<T>() : std::make_shared<T>();
    object->m_database = database;
    object->m_schema = schema;
    object->m_name = name;
    return object;
  }

private:
  // What a comparison leaves, made when one first writes it: of the tens of thousands of objects a
  // large database lists, few are ever compared.
  struct Comparison {
    DiffMap diff;
    SliceMap slice;
  };
  Comparison& comparison();
  // Guards m_data; objects share a few of these.
  std::mutex& data_lock() const;

  AttributeMap m_attributes;
  std::unique_ptr<Comparison> m_comparison;
  std::map<std::string, std::variant<std::int64_t, std::string>> m_data;
};

}  // namespace orvandel::model::meta
