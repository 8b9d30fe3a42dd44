#pragma once

#include <memory>

#include "vossa/foundation/container.hpp"

namespace orvandel::vossa::foundation {

// Static facade over the one process-wide container.
class Services {
public:
  Services() = delete;

  // Creates the container when there is none; a second call does nothing.
  static void initialize();
  static contracts::container::IContainer* container();

  template <class K> static void register_instance(std::shared_ptr<K> instance) {
    if (auto* c = checked()) c->register_instance<K>(std::move(instance));
  }
  template <class K, class V> static void register_type() {
    if (auto* c = checked()) c->register_type<K, V>();
  }
  // The service of type T (created on first use and kept), or null.
  template <class T> static std::shared_ptr<T> get() {
    auto* c = checked();
    return c ? c->resolve<T>() : nullptr;
  }

private:
  static contracts::container::IContainer* checked();
};

}  // namespace orvandel::vossa::foundation
