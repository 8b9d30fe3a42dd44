/*
 * Resolves a requested type to a shared object, building it and its dependencies on demand.
 * resolve() tries a stored instance, then a factory, then the mapped class or the requested class
 * itself, and stores what it builds in m_instances, so later calls with the same key return the
 * same object. The tables are keyed by type id but also keep the address of each key, which must
 * therefore outlive its entry.
 */
#include "vossa/foundation/container.hpp"

#include <glib.h>

namespace orvandel::vossa::foundation {

using model::core::ConstructArgs;

namespace {
bool is_key_type(const Container::TypeKey& type) { return type.is_interface || type.is_object(); }
}  // namespace

std::shared_ptr<Container> Container::create() { return std::make_shared<Container>(); }

bool Container::has(const TypeKey& type) const {
  g_return_val_if_fail(is_key_type(type) && "type.is_interface () || type.is_object ()", false);
  return m_instances.count(type.id) || m_factories.count(type.id) || m_types.count(type.id);
}

void Container::register_instance(const TypeKey& key_type, std::shared_ptr<void> instance) {
  g_return_if_fail(instance != nullptr && "instance != NULL");
  g_return_if_fail(is_key_type(key_type) && "key_type.is_interface () || key_type.is_object ()");
  m_instances[key_type.id] = Instance{&key_type, std::move(instance)};
}

void Container::register_type(const TypeKey& key_type, const TypeKey& value_type) {
  g_return_if_fail(is_key_type(key_type) && "key_type.is_interface () || key_type.is_object ()");
  g_return_if_fail(value_type.is_object() && "value_type.is_object ()");
  // An interface key skips the is_a test, so the caller must supply a class that implements it.
  g_return_if_fail((key_type.is_interface || value_type.class_info->is_a(*key_type.class_info)) &&
                   "value_type.is_a (key_type)");
  m_types[key_type.id] = Mapping{&key_type, &value_type};
}

void Container::register_factory(const TypeKey& key_type, Factory factory) {
  g_return_if_fail(is_key_type(key_type) && "key_type.is_interface () || key_type.is_object ()");
  m_factories[key_type.id] = FactoryEntry{&key_type, std::move(factory)};
}

const Container::TypeKey* Container::find_key(std::type_index id) const {
  if (auto it = m_instances.find(id); it != m_instances.end()) return it->second.key;
  if (auto it = m_factories.find(id); it != m_factories.end()) return it->second.key;
  if (auto it = m_types.find(id); it != m_types.end()) return it->second.key;
  return nullptr;
}

std::shared_ptr<void> Container::resolve(const TypeKey& type) {
  g_return_val_if_fail(is_key_type(type) && "type.is_interface () || type.is_object ()", nullptr);

  if (auto it = m_instances.find(type.id); it != m_instances.end()) return it->second.object;

  if (auto it = m_factories.find(type.id); it != m_factories.end()) {
    auto object = it->second.factory(*this);
    auto stored = object ? type.cast(object) : nullptr;
    // A null result is stored as well, so the next call for this key finds it above and does not
    // run the factory again.
    m_instances[type.id] = Instance{&type, stored};
    return stored;
  }

  const TypeKey* implementation = &type;
  // The mapping is followed for one step only: with A mapped to B and B to C, resolving A builds a
  // B and stores it under A alone.
  if (auto it = m_types.find(type.id); it != m_types.end()) implementation = it->second.value;
  // Returns before anything is stored, so an interface without a mapping can still be registered
  // and resolved later.
  if (!implementation->is_object() || !implementation->class_info->instantiable()) return nullptr;

  ConstructArgs args;
  for (const auto* property : implementation->class_info->properties()) {
    if (!property->construct() || property->kind != model::core::ValueKind::OBJECT) continue;
    const TypeKey* dependency = find_key(property->type);
    // An unregistered dependency is left out of the arguments and does not stop the construction.
    if (!dependency) continue;
    // The recursion finishes before this object is created and stored, so dependencies must not
    // form a cycle.
    args.emplace_back(property, model::core::PropertyValue::from_object(resolve(*dependency), property->type));
  }
  auto object = implementation->class_info->create(args);
  auto stored = object ? type.cast(object) : nullptr;
  m_instances[type.id] = Instance{&type, stored};
  return stored;
}

}  // namespace orvandel::vossa::foundation
