/*
 * Keeps two maps, one of completion dictionaries and one of snippet sets, and looks both up by a
 * string key. A snippet set is tied to a folder: register_scope derives key and folder from the
 * scope, makes the folder and hands both to register_snippets, which loads the set once.
 * shutdown_snippets writes one set back and drops it, while shutdown writes back the whole map and
 * keeps it.
 */
#include "interface/intellisense/data_host_manager.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "interface/intellisense/data_host.hpp"
#include "marnel/setting/server.hpp"

namespace orvandel::interface::intellisense {

namespace {

// A folder name made from a profile: one path component, never "..", never hidden.
std::string folder_name(const std::string& text) {
  std::string name;
  // For example `../a/b` becomes `.._a_b` here and `_a_b` once the leading dots are stripped.
  for (char c : text) name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  return name.empty() ? "_" : name;
}

}  // namespace

DataHostManager& DataHostManager::get_singleton() {
  static DataHostManager* manager = new DataHostManager();  // lives until the process ends
  return *manager;
}

void DataHostManager::register_datahost(const std::string& uuid, const std::shared_ptr<DataHost>& host) {
  g_return_if_fail(!uuid.empty());
  g_return_if_fail(host != nullptr);
  // A new host under a known uuid takes the old one's place; whoever still holds the old pointer
  // keeps that host alive.
  m_hosts[uuid] = host;
}

std::shared_ptr<DataHost> DataHostManager::get_datahost(const std::string& uuid) const {
  auto it = m_hosts.find(uuid);
  return it == m_hosts.end() ? nullptr : it->second;
}

void DataHostManager::shutdown_datahost(const std::string& uuid) {
  auto it = m_hosts.find(uuid);
  if (it == m_hosts.end()) return;
  // Others may still share the host, so it is emptied before the registry gives up its own
  // reference.
  it->second->clear();
  m_hosts.erase(it);
}

void DataHostManager::register_snippets(const std::string& uuid, const std::string& directory) {
  g_return_if_fail(!uuid.empty());
  g_return_if_fail(!directory.empty());
  // The first registration wins: a later call for the same key, even with another directory,
  // neither reloads nor replaces the set in use.
  if (m_snippets.count(uuid)) return;
  auto setting = SnippetSetting::create(directory);
  setting->load();
  m_snippets.emplace(uuid, setting);
}

std::shared_ptr<SnippetSetting> DataHostManager::get_snippet_setting(const std::string& uuid) const {
  auto it = m_snippets.find(uuid);
  return it == m_snippets.end() ? nullptr : it->second;
}

std::shared_ptr<SnippetSetting> DataHostManager::find_snippet_setting(const Glib::RefPtr<Gio::ListModel>& model) const {
  if (!model) return nullptr;
  // The two models have different C++ types, so the addresses of the underlying GObjects are
  // compared.
  for (const auto& [key, setting] : m_snippets)
    if (setting && G_OBJECT(setting->get_model()->gobj()) == G_OBJECT(model->gobj())) return setting;
  return nullptr;
}

Glib::RefPtr<SnippetSetting::Model> DataHostManager::get_snippets(const std::string& uuid) const {
  auto setting = get_snippet_setting(uuid);
  return setting ? setting->get_model() : Glib::RefPtr<SnippetSetting::Model>();
}

std::string DataHostManager::register_scope(unsigned mode, const model::setting::Server& server,
                                            const std::string& document) {
  g_return_val_if_fail(!document.empty(), std::string());
  std::string key = "GLOBAL";
  std::string directory = document;
  // The steps build on each other: mode 2 passes through both and replaces the key set by the
  // first. With provider `mysql` and title `a/b` it ends at document/mysql/a_b, keyed by the
  // server uuid.
  if (mode >= 1) {
    key = server.get_provider();
    directory = Glib::build_filename(directory, folder_name(server.get_provider()));
  }
  if (mode >= 2) {
    key = server.get_uuid();
    directory = Glib::build_filename(directory, folder_name(server.get_title()));
  }
  // An empty provider name or uuid leaves no key to register under, so no folder is made either.
  if (key.empty()) return key;
  g_mkdir_with_parents(directory.c_str(), 0700);
  register_snippets(key, directory);
  return key;
}

void DataHostManager::shutdown_snippets(const std::string& uuid) {
  auto it = m_snippets.find(uuid);
  if (it == m_snippets.end()) return;
  // Saving comes first because erasing may drop the last reference to the set.
  it->second->save();
  m_snippets.erase(it);
}

void DataHostManager::shutdown() {
  for (auto& [key, setting] : m_snippets) setting->save();
}

}  // namespace orvandel::interface::intellisense
