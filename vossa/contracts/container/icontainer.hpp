#pragma once

#include <functional>
#include <memory>

#include "vossa/contracts/container/type_key.hpp"

namespace orvandel::vossa::contracts::container {

// Process-wide registry of services keyed by type. Every resolved service is kept, so each key
// yields one object for the life of the container.
class IContainer {
public:
  using Factory = std::function<std::shared_ptr<model::core::Object>(IContainer&)>;

  virtual ~IContainer() = default;

  virtual bool has(const TypeKey& type) const = 0;
  // `instance` must point at an object of `key_type` (the typed overloads below make sure of it).
  virtual void register_instance(const TypeKey& key_type, std::shared_ptr<void> instance) = 0;
  virtual void register_type(const TypeKey& key_type, const TypeKey& value_type) = 0;
  virtual void register_factory(const TypeKey& key_type, Factory factory) = 0;
  // The service, pointing at an object of `type`, or null.
  virtual std::shared_ptr<void> resolve(const TypeKey& type) = 0;

  template <class K> void register_instance(std::shared_ptr<K> instance) {
    register_instance(TypeKey::of<K>(), std::static_pointer_cast<void>(std::move(instance)));
  }
  template <class K, class V> void register_type() {
    static_assert(std::is_base_of_v<K, V>, "the implementation type must be a K");
    register_type(TypeKey::of<K>(), TypeKey::of<V>());
  }
  template <class K> void register_factory(Factory factory) { register_factory(TypeKey::of<K>(), std::move(factory)); }
  template <class T> std::shared_ptr<T> resolve() { return std::static_pointer_cast<T>(resolve(TypeKey::of<T>())); }
  template <class T> bool has() const { return has(TypeKey::of<T>()); }
};

}  // namespace orvandel::vossa::contracts::container
