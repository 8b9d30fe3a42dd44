#pragma once

#include <array>
#include <memory>
#include <string>

#include <giomm/liststore.h>
#include <gtkmm/filefilter.h>

#include "interface/contracts/ide/iapplication.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::workbench {
class Workbench;
}
namespace orvandel::interface::actions::core {
class ActionManager;
}
namespace orvandel::interface::extensions {
class ExtensionManager;
}

namespace orvandel::interface::app {

// The one application object: starts the services, chooses the folders, loads the settings and
// profiles, builds the main window, the action groups and the extension hooks at each activation,
// and saves and closes everything at shut-down.
class OApplication : public helpers::AdwApplicationBase, public contracts::ide::IApplication {
public:
  // Created on the first call; the same object afterwards, never released while the process runs.
  static OApplication& get_singleton();
  ~OApplication() override;

  const std::string& get_app_home() const { return m_app_home; }
  void set_app_home(const std::string& home);
  // The settings folder: orvandel.json and Profile (server profiles, accelerators, completion
  // lists, Theme).
  const std::string& get_profile() const { return m_profile; }
  // The user-data folder: one folder per connection (layout, backups) and the logs.
  const std::string& get_document() const override { return m_document; }
  workbench::Workbench* get_workbench() const { return m_workbench.get(); }
  contracts::ide::IWorkbench* get_workbench2() override;
  actions::core::ActionManager* get_action() const { return m_action.get(); }
  extensions::ExtensionManager* get_extensions() const { return m_extensions.get(); }
  Glib::RefPtr<Gio::ListStore<Gtk::FileFilter>> get_filters() const { return m_filters; }

  // Sets the named cursor ("wait", "default", "pointer") on the widget.
  static void update_cursor(Gtk::Widget& widget, const char* name);

  // The user-interface languages by the general setting "user-locale"; index 0 is the system's.
  static const std::array<const char*, 5> LOCALES;

  // The services of the core container the GUI relies on.
  static void register_service_classes();

  // The profile folder for an installation folder: portable beside it when the marker file or the
  // portable folder exists there, else the application's settings folder.
  static std::string choose_profile(const std::string& app_home);

protected:
  OApplication();
  void on_startup() override;
  void on_activate() override;
  void on_shutdown() override;

private:
  // The folder of the cache files: the cache home's, or the portable profile's "Cache".
  std::string cache_folder() const;
  void adopt_earlier_settings() const;
  void adopt_earlier_profile() const;
  void prepare_folders();
  void apply_language();
  void build_filters();
  void start_feed_refresh();
  void install_menu();
  void show_setting_notice();

  std::string m_profile;
  std::string m_document;
  // Why a folder of the user's files could not be made or written, until the window tells it.
  std::string m_folder_failure;
  std::unique_ptr<workbench::Workbench> m_workbench;
  // Windows of earlier activations stay open until the user closes them.
  std::vector<std::unique_ptr<workbench::Workbench>> m_earlier_windows;
  std::unique_ptr<actions::core::ActionManager> m_action;
  std::unique_ptr<extensions::ExtensionManager> m_extensions;
  Glib::RefPtr<Gio::ListStore<Gtk::FileFilter>> m_filters;
  std::string m_app_home;
};

}  // namespace orvandel::interface::app
