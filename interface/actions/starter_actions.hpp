#pragma once

#include <functional>
#include <memory>

#include "interface/actions/core/actions_base.hpp"

namespace orvandel::model::setting {
class Server;
}
namespace orvandel::interface::contracts::ide {
class IStarter;
}
namespace Gtk {
class Window;
}

namespace orvandel::interface::actions {

// The "starter" group: the commands of the connections page on the saved profiles.
class StarterActions : public core::ActionsBase {
public:
  StarterActions();

  // Opens the selected row: toggles a group or organisation, opens a profile; `done` runs at the end.
  void open_connection_async(std::function<void()> done);

private:
  // The main window's connections page; null before the window exists.
  contracts::ide::IStarter* page() const;
  Gtk::Window* window() const;
  void action_connection_new(const Glib::VariantBase& parameter);
  void action_connection_clone();
  void action_connection_delete();
  void action_connection_rename();
  void action_favorite_append();
  void action_favorite_open();
  void save_list();
  void show_connection_dialog(const std::shared_ptr<orvandel::model::setting::Server>& server, bool is_new);
  void ask(const Glib::ustring& heading, const Glib::ustring& body, bool destructive, std::function<void()> on_yes);
};

}  // namespace orvandel::interface::actions
