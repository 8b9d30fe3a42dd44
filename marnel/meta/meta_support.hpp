#pragma once

// Used by the sources of the meta classes only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// Describes a typed child list of T through the base type.
template <class T, class E> ChildList child_list(std::string name, std::vector<std::shared_ptr<E>> T::*field) {
  return ChildList{std::move(name),
                   [field](const MetaObject& owner) {
                     const auto& list = static_cast<const T&>(owner).*field;
                     return MetaList(list.begin(), list.end());
                   },
                   [field](MetaObject& owner, const MetaList& items) {
                     auto& list = static_cast<T&>(owner).*field;
                     list.clear();
                     for (const auto& item : items)
                       if (auto element = std::dynamic_pointer_cast<E>(item)) list.push_back(std::move(element));
                   }};
}

// A text map as "KEY=VALUE" entries in key order, and back. Keys hold no "="; values may.
std::vector<std::string> map_entries(const AttributeMap& map);
AttributeMap map_from_entries(const std::vector<std::string>& entries);

// Picks the const getter of a property whose class also has a mutable one of the same name.
template <class T, class V> constexpr auto const_getter(const V& (T::*getter)() const) { return getter; }

}  // namespace orvandel::model::meta
