/*
 * Keeps two lists, page types keyed by name and side panes keyed by key, and answers lookups by
 * walking them from the front. Adding under a taken name or key overwrites that entry in place.
 * Lookups return null when nothing matches; role_of and name_of turn that null into a default.
 */
#include "interface/workspace/page_registry.hpp"

#include <algorithm>
#include <typeindex>

namespace orvandel::interface::workspace {

PageRegistry& PageRegistry::get_default() {
  static auto* registry = new PageRegistry();
  return *registry;
}

// Replacing keeps the entry's place in the list, and that place counts: the lookup by role returns
// the first match.
void PageRegistry::add(PageType type) {
  auto same = std::find_if(m_types.begin(), m_types.end(), [&](const PageType& it) { return it.name == type.name; });
  if (same != m_types.end()) *same = std::move(type);
  else m_types.push_back(std::move(type));
}

void PageRegistry::remove(const std::string& name) {
  std::erase_if(m_types, [&](const PageType& type) { return type.name == name; });
}

// The pointer leads into m_types, so a later add or remove may leave it dangling; copy the entry
// to keep it longer.
const PageRegistry::PageType* PageRegistry::find(const std::string& name) const {
  for (const auto& type : m_types)
    if (type.name == name) return &type;
  return nullptr;
}

const PageRegistry::PageType* PageRegistry::find(std::type_index type) const {
  for (const auto& it : m_types)
    if (it.type == type) return &it;
  return nullptr;
}

const PageRegistry::PageType* PageRegistry::find(PageType::Role role) const {
  for (const auto& type : m_types)
    if (type.role == role) return &type;
  return nullptr;
}

// The type_info overload of find wraps the type in a std::type_index, which compares exact types.
PageRegistry::PageType::Role PageRegistry::role_of(const std::type_info& type) const {
  const auto* found = find(type);
  return found ? found->role : PageType::Role::DOCUMENT;
}

std::string PageRegistry::name_of(const std::type_info& type) const {
  const auto* found = find(type);
  return found ? found->name : std::string();
}

void PageRegistry::add_pane(SidePane pane) {
  auto same = std::find_if(m_panes.begin(), m_panes.end(), [&](const SidePane& it) { return it.key == pane.key; });
  if (same != m_panes.end()) *same = std::move(pane);
  else m_panes.push_back(std::move(pane));
}

void PageRegistry::remove_pane(const std::string& key) {
  std::erase_if(m_panes, [&](const SidePane& pane) { return pane.key == key; });
}

const PageRegistry::SidePane* PageRegistry::find_pane(const std::string& key) const {
  for (const auto& pane : m_panes)
    if (pane.key == key) return &pane;
  return nullptr;
}

}  // namespace orvandel::interface::workspace
