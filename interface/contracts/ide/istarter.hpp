#pragma once

#include <functional>
#include <memory>
#include <string>

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::contracts::ide {

// The connections page of the main window, as its command group sees it: the saved profiles as
// a tree of organisations, groups and servers, and a list of favourites.
class IStarter {
public:
  using Server = std::shared_ptr<orvandel::model::setting::Server>;
  enum class Kind { Placeholder, Organization, Group, Server };

  virtual ~IStarter() = default;

  // The kind and profile (servers only) of the selected row; false without a selection.
  virtual bool get_selected(Kind& kind, Server& server) const = 0;
  // Expands a folded organisation or group row that is selected, folds an expanded one.
  virtual void toggle_selected() = 0;
  // The profile of the selected favourite; null without one.
  virtual Server get_selected_favorite() const = 0;
  // Rebuilds the tree and the lists from the saved profiles.
  virtual void load_connections() = 0;
  // Opens the profile in a workspace (or selects its open one); `done` runs at the end.
  virtual void open_server(const Server& server, bool from_recents, std::function<void()> done = {}) = 0;
  virtual void open_server_mate(const std::string& uuid, bool from_recents, std::function<void()> done = {}) = 0;
};

}  // namespace orvandel::interface::contracts::ide
