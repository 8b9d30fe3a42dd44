/*
 * Adds a password and a privilege map to the shared object state. The map is exposed as a
 * text-list property in the same form as the attributes, so the generic clone copies privileges
 * without special code.
 */
#include "marnel/meta/meta_relation.hpp"

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaRelation::class_info() {
  using C = MetaRelation;
  // Marked abstract because character() is still pure virtual at this level; a concrete account
  // class has to supply it.
  static const ClassInfo info = ClassBuilder<C, MetaObject>("OrvandelModelMetaMetaRelation")
                                    .property("password", &C::get_password, &C::set_password)
                                    .property("privileges", &C::get_privilege_entries, &C::set_privilege_entries)
                                    .abstract()
                                    .build();
  return info;
}

std::optional<std::string> MetaRelation::get_privilege(const std::string& key) const {
  auto found = m_privileges.find(key);
  if (found == m_privileges.end()) return std::nullopt;
  return found->second;
}

void MetaRelation::set_privilege(const std::string& key, const std::string& value) { m_privileges[key] = value; }

std::vector<std::string> MetaRelation::get_privilege_entries() const { return map_entries(m_privileges); }

void MetaRelation::set_privilege_entries(const std::vector<std::string>& entries) {
  AttributeMap map = map_from_entries(entries);
  // Signals only on a real change; set_privilege writes to the map silently.
  if (map == m_privileges) return;
  m_privileges = std::move(map);
  signal_notify().emit("privileges");
}

}  // namespace orvandel::model::meta
