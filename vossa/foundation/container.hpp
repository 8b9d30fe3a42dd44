#pragma once

#include <map>
#include <memory>
#include <typeindex>

#include "vossa/contracts/container/icontainer.hpp"

namespace orvandel::vossa::foundation {

// The service container. A class is built with its construct properties filled from the services
// whose key is exactly the property's declared type, resolved recursively.
class Container : public contracts::container::IContainer {
public:
  using TypeKey = contracts::container::TypeKey;
  using IContainer::has;
  using IContainer::register_factory;
  using IContainer::register_instance;
  using IContainer::register_type;
  using IContainer::resolve;

  static std::shared_ptr<Container> create();

  bool has(const TypeKey& type) const override;
  void register_instance(const TypeKey& key_type, std::shared_ptr<void> instance) override;
  void register_type(const TypeKey& key_type, const TypeKey& value_type) override;
  void register_factory(const TypeKey& key_type, Factory factory) override;
  std::shared_ptr<void> resolve(const TypeKey& type) override;

private:
  struct Instance {
    const TypeKey* key;
    std::shared_ptr<void> object;
  };
  struct Mapping {
    const TypeKey* key;
    const TypeKey* value;
  };
  struct FactoryEntry {
    const TypeKey* key;
    Factory factory;
  };

  const TypeKey* find_key(std::type_index id) const;

  std::map<std::type_index, Instance> m_instances;
  std::map<std::type_index, Mapping> m_types;
  std::map<std::type_index, FactoryEntry> m_factories;
};

}  // namespace orvandel::vossa::foundation
