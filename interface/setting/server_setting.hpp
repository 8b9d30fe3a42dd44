#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "interface/setting/section_json.hpp"
#include "interface/setting/setting_file.hpp"
#include "marnel/core/object.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::setting {

class Organization;
class ServerGroup;
class ServerMate;

// Every saved server profile, arranged in top-level profiles, top-level groups and groups inside
// organisations, with the recent and favourite entries, and the file servers.json.
//
// The lists are exposed: code that changes them directly emits "changed" itself and saves. The uuid
// index follows load, append and remove only. Secrets inside profiles are held in their stored
// (encrypted) form; save encrypts any that an older file held in the clear.
//
// It is a class of the object model so that the service container can hold the one instance.
class ServerSetting : public ::orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  using Server = ::orvandel::model::setting::Server;
  using Servers = std::vector<std::shared_ptr<Server>>;
  using Groups = std::vector<std::shared_ptr<ServerGroup>>;
  using Organizations = std::vector<std::shared_ptr<Organization>>;
  using Mates = std::vector<std::shared_ptr<ServerMate>>;

  // A profile's text longer than this (bytes) is not taken from the file: no title, host or path
  // is that long, and showing one of megabytes would stall the window.
  static constexpr std::size_t PROFILE_TEXT_LIMIT = 4096;

  ServerSetting() = default;
  static std::shared_ptr<ServerSetting> create();

  void initialize(int favorite_limit, int recent_limit);

  // Remembers `path` first, then replaces the arrangement with the file's. Throws the reader's
  // Glib::Error unchanged, or ("ServerSetting", -2) for a root that is not an object; the
  // arrangement is then unchanged. Emits no "changed". A profile's value that cannot be read stays
  // at its default and marks the file (see SettingFile); members that name nothing known are
  // written back.
  void load(const std::string& path);
  // Writes the whole arrangement to the remembered path. Throws Glib::Error.
  void save();
  std::string to_text() const;

  // `group_name` and `org_name` empty name no group or organisation.
  void append(const std::shared_ptr<Server>& server, const std::string& group_name, const std::string& org_name);
  void remove(const std::shared_ptr<Server>& server, const std::string& group_name, const std::string& org_name);
  std::shared_ptr<Server> find(const std::string& uuid) const;
  // Every profile of the index, in no particular order.
  Servers unite_servers() const;

  void recent(const std::shared_ptr<Server>& server);
  bool is_full() const;
  void favor(const std::shared_ptr<Server>& server);
  void unfavor(const std::shared_ptr<ServerMate>& mate);
  void clear();

  Servers& get_servers() { return m_servers; }
  Groups& get_groups() { return m_groups; }
  Organizations& get_organizations() { return m_organizations; }
  Mates& get_recents() { return m_recents; }
  Mates& get_favorites() { return m_favorites; }
  void set_servers(Servers servers) { m_servers = std::move(servers); }
  void set_groups(Groups groups) { m_groups = std::move(groups); }
  void set_organizations(Organizations organizations) { m_organizations = std::move(organizations); }
  void set_recents(Mates recents) { m_recents = std::move(recents); }
  void set_favorites(Mates favorites) { m_favorites = std::move(favorites); }

  const SettingFile& get_file() const { return m_file; }
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }

private:
  Servers& target_list(const std::string& group_name, const std::string& org_name);
  void rebuild_index();

  SettingFile m_file;
  // Members of the file that name nothing known: a profile's by its uuid, the root's under "".
  std::map<std::string, SectionJson::Members> m_unknown;
  int m_recent_limit = 6;
  int m_favorite_limit = 6;
  std::map<std::string, std::shared_ptr<Server>> m_index;
  Servers m_servers;
  Groups m_groups;
  Organizations m_organizations;
  Mates m_recents;
  Mates m_favorites;
  sigc::signal<void()> m_signal_changed;
};

}  // namespace orvandel::interface::setting
