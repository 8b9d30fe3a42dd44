#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "marnel/core/object.hpp"

namespace orvandel::vossa::contracts::container {

// Identity of a service type: an interface (an abstract class without a class info) or a class of
// the object model. One static instance per type, so keys compare by address or by `id`.
struct TypeKey {
  std::type_index id;
  std::string name;
  bool is_interface;
  // The class info when the type is a class of the object model, else null.
  const model::core::ClassInfo* class_info;
  // Converts an object to a pointer of this type (null when it is not one).
  std::shared_ptr<void> (*cast)(const std::shared_ptr<model::core::Object>&);

  bool is_object() const { return class_info != nullptr; }

  template <class T> static const TypeKey& of();
};

namespace detail {
template <class T>
concept HasClassInfo = requires {
  { T::class_info() } -> std::same_as<const model::core::ClassInfo&>;
};

template <class T> std::shared_ptr<void> cast_to(const std::shared_ptr<model::core::Object>& object) {
  if constexpr (std::is_polymorphic_v<T>) return std::static_pointer_cast<void>(std::dynamic_pointer_cast<T>(object));
  else return nullptr;
}
}  // namespace detail

template <class T> const TypeKey& TypeKey::of() {
  static const TypeKey key{
      typeid(T),
      [] {
        if constexpr (detail::HasClassInfo<T>) return T::class_info().name();
        else return std::string(typeid(T).name());
      }(),
      std::is_abstract_v<T> && !detail::HasClassInfo<T>,
      [] {
        if constexpr (detail::HasClassInfo<T>) return &T::class_info();
        else return static_cast<const model::core::ClassInfo*>(nullptr);
      }(),
      &detail::cast_to<T>,
  };
  return key;
}

}  // namespace orvandel::vossa::contracts::container
