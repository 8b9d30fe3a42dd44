#pragma once

#include <map>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

#include "interface/intellisense/snippet_setting.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::intellisense {

class DataHost;

// The process-wide registry of completion dictionaries (by server uuid) and snippet sets (by scope
// key: "GLOBAL", a provider name or a server uuid). Used on the main loop only.
class DataHostManager {
public:
  static DataHostManager& get_singleton();

  void register_datahost(const std::string& uuid, const std::shared_ptr<DataHost>& host);
  std::shared_ptr<DataHost> get_datahost(const std::string& uuid) const;
  // Empties the dictionary and forgets it; its collector must have ended first.
  void shutdown_datahost(const std::string& uuid);

  // Creates, loads and registers the set of `directory` unless the key has one already.
  void register_snippets(const std::string& uuid, const std::string& directory);
  Glib::RefPtr<SnippetSetting::Model> get_snippets(const std::string& uuid) const;
  std::shared_ptr<SnippetSetting> get_snippet_setting(const std::string& uuid) const;
  // The registered set whose model is `model`; null when none is.
  std::shared_ptr<SnippetSetting> find_snippet_setting(const Glib::RefPtr<Gio::ListModel>& model) const;
  // Registers the snippet set of a workspace's scope by the snippet mode (0 the whole application:
  // "GLOBAL" in `document`; 1 the provider: its name, in document/provider; 2 the connection: the
  // server uuid, in document/provider/title) and returns its key. Folders are made when missing;
  // names become single path components.
  std::string register_scope(unsigned mode, const orvandel::model::setting::Server& server,
                             const std::string& document);
  // Saves the set, then forgets it.
  void shutdown_snippets(const std::string& uuid);
  // Saves every set; all stay registered.
  void shutdown();

private:
  std::map<std::string, std::shared_ptr<DataHost>> m_hosts;
  std::map<std::string, std::shared_ptr<SnippetSetting>> m_snippets;
};

}  // namespace orvandel::interface::intellisense
