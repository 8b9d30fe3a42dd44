#include "interface/workspace/page_registry.hpp"

#include <algorithm>
#include <typeindex>

namespace orvandel::interface::workspace {

PageRegistry& PageRegistry::get_default() {
  static auto* registry = new PageRegistry();
  return *registry;
}

void PageRegistry::add(PageType type) {
  auto same = std::find_if(m_types.begin(), m_types.end(), [&](const PageType& it) { return it.name == type.name; });
  if (same != m_types.end()) *same = std::move(type);
  else m_types.push_back(std::move(type));
}

void PageRegistry::remove(const std::string& name) {
  std::erase_if(m_types, [&](const PageType& type) { return type.name == name; });
}

const PageRegistry::PageType* PageRegistry::find(const std::string& name) const {
  for (const auto& type : m_types)
    if (type.name == name) return &type;
  return nullptr;
}

const PageRegistry::PageType* PageRegistry::find(const std::type_info& type) const {
  for (const auto& it : m_types)
    if (it.type == std::type_index(type)) return &it;
  return nullptr;
}

std::string PageRegistry::name_of(const std::type_info& type) const {
  const auto* found = find(type);
  return found ? found->name : std::string();
}

}  // namespace orvandel::interface::workspace
