#include "interface/intellisense/data_host_manager.hpp"

#include <glib.h>

#include "interface/intellisense/data_host.hpp"

namespace orvandel::interface::intellisense {

DataHostManager& DataHostManager::get_singleton() {
  static DataHostManager* manager = new DataHostManager();  // lives until the process ends
  return *manager;
}

void DataHostManager::register_datahost(const std::string& uuid, const std::shared_ptr<DataHost>& host) {
  g_return_if_fail(!uuid.empty());
  g_return_if_fail(host != nullptr);
  m_hosts[uuid] = host;
}

std::shared_ptr<DataHost> DataHostManager::get_datahost(const std::string& uuid) const {
  auto it = m_hosts.find(uuid);
  return it == m_hosts.end() ? nullptr : it->second;
}

void DataHostManager::shutdown_datahost(const std::string& uuid) {
  auto it = m_hosts.find(uuid);
  if (it == m_hosts.end()) return;
  it->second->clear();
  m_hosts.erase(it);
}

void DataHostManager::register_snippets(const std::string& uuid, const std::string& directory) {
  g_return_if_fail(!uuid.empty());
  g_return_if_fail(!directory.empty());
  if (m_snippets.count(uuid)) return;
  auto setting = SnippetSetting::create(directory);
  setting->load();
  m_snippets.emplace(uuid, setting);
}

std::shared_ptr<SnippetSetting> DataHostManager::get_snippet_setting(const std::string& uuid) const {
  auto it = m_snippets.find(uuid);
  return it == m_snippets.end() ? nullptr : it->second;
}

Glib::RefPtr<SnippetSetting::Model> DataHostManager::get_snippets(const std::string& uuid) const {
  auto setting = get_snippet_setting(uuid);
  return setting ? setting->get_model() : Glib::RefPtr<SnippetSetting::Model>();
}

void DataHostManager::shutdown_snippets(const std::string& uuid) {
  auto it = m_snippets.find(uuid);
  if (it == m_snippets.end()) return;
  it->second->save();
  m_snippets.erase(it);
}

void DataHostManager::shutdown() {
  for (auto& [key, setting] : m_snippets) setting->save();
}

}  // namespace orvandel::interface::intellisense
