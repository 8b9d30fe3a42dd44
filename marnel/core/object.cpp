/*
 * Resolves properties by name at run time and reads or writes them through stored accessors. Each
 * ClassInfo flattens its parent's property table into its own at construction, so a lookup scans a
 * single list. An Object asks for its ClassInfo through the virtual get_class_info(), then calls
 * the accessor found there.
 */
#include "marnel/core/object.hpp"

#include <glib.h>

namespace orvandel::model::core {

namespace {
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '_' ? '-' : a[i];
    char y = b[i] == '_' ? '-' : b[i];
    if (x != y) return false;
  }
  return true;
}
}  // namespace

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, std::vector<PropertyInfo> properties, Creator create,
                     std::type_index type)
    : m_name(std::move(name)),
      m_parent(parent),
      m_own(std::move(properties)),
      m_create(std::move(create)),
      m_type(type) {
  // Built once here: a moved ClassInfo keeps its vector's elements where they are.
  if (m_parent) m_all = m_parent->properties();
  // Parent entries a, b and own properties b, c give a, own b, c. The entries point into m_own and
  // the ancestors' vectors, so a parent must outlive its children.
  for (const auto& p : m_own) {
    auto same = std::find_if(m_all.begin(), m_all.end(), [&](const PropertyInfo* q) { return q->name == p.name; });
    if (same != m_all.end()) *same = &p;  // an override keeps the base's position
    else m_all.push_back(&p);
  }
}

const std::vector<const PropertyInfo*>& ClassInfo::properties() const { return m_all; }

const PropertyInfo* ClassInfo::find_property(std::string_view name) const {
  for (const PropertyInfo* p : properties())
    if (same_name(p->name, name)) return p;
  return nullptr;
}

// Compares addresses, not names, so each class needs one lasting ClassInfo.
bool ClassInfo::is_a(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->m_parent)
    if (c == &other) return true;
  return false;
}

// Gives null for a class without a creator, such as Object itself.
std::shared_ptr<Object> ClassInfo::create(const ConstructArgs& args) const {
  if (!m_create) return nullptr;
  return m_create(args);
}

Object::~Object() = default;

const ClassInfo& Object::class_info() {
  static const ClassInfo info("OrvandelModelObject", nullptr, {}, nullptr, typeid(Object));
  return info;
}

PropertyValue Object::get_property(std::string_view name) const {
  const PropertyInfo* p = get_class_info().find_property(name);
  if (!p || !p->get) {
    g_critical("%s: no readable property '%.*s' on %s", G_STRFUNC, static_cast<int>(name.size()), name.data(),
               get_class_info().name().c_str());
    return {};
  }
  return p->get(*this);
}

// The WRITABLE flag gates only this path: a creator from ClassBuilder calls the setter directly,
// so a property flagged just CONSTRUCT_ONLY is refused here yet filled at creation.
bool Object::set_property(std::string_view name, const PropertyValue& value) {
  const PropertyInfo* p = get_class_info().find_property(name);
  if (!p || !p->writable()) {
    g_critical("%s: no writable property '%.*s' on %s", G_STRFUNC, static_cast<int>(name.size()), name.data(),
               get_class_info().name().c_str());
    return false;
  }
  p->set(*this, value);
  return true;
}

}  // namespace orvandel::model::core
