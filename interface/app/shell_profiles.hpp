#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sigc++/signal.h>

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::app {

// The saved server profiles as the application shell uses them: servers.json in the Profile
// folder of the user-data folder, the recent list, and a "changed" signal for the pages.
class ShellProfiles {
public:
  ShellProfiles() = delete;
  using Servers = std::vector<std::shared_ptr<model::setting::Server>>;

  // Both throw Glib::Error.
  static void load(const std::string& path);
  static void save();
  static const std::string& get_path();

  static const Servers& get_servers();
  // Recently opened profiles, newest first.
  static Servers get_recents();
  static Servers get_favorites();
  static std::shared_ptr<model::setting::Server> find(const std::string& uuid);
  static void append(std::shared_ptr<model::setting::Server> server);
  static void remove(const std::string& uuid);
  // Moves the profile to the front of the recent list, keeping at most `limit` entries.
  static void recent(const model::setting::Server& server, unsigned limit);
  // Favourites: at most `limit`; favor emits "changed", unfavor and clear do not.
  static bool is_full(unsigned limit);
  static void favor(const model::setting::Server& server);
  static void unfavor(const std::string& uuid);
  static void clear_favorites();
  static sigc::signal<void()>& signal_changed();
};

}  // namespace orvandel::interface::app
