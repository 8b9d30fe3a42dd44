#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/windowhandle.h>

#include "interface/contracts/ide/iworkbench.hpp"
#include "interface/helpers/foreign_widget.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workspace/workspace.hpp"

namespace orvandel::model::setting {
class Server;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::interface::app {
class OApplication;
}
namespace orvandel::interface::workbench {

class HomeView;

// The main window: a workbench page with a welcome screen or one tab per open connection, and the
// connections and home pages the user navigates to. It restores and stores its geometry, applies
// the user's colour scheme and style sheet, and closes through one sequence that asks about
// unsaved work, saves the layouts, closes the connections and writes the settings.
class Workbench : public helpers::AdwApplicationWindowBase, public contracts::ide::IWorkbench {
public:
  explicit Workbench(app::OApplication& application);
  ~Workbench() override;

  void initialize();
  app::OApplication& get_application_object() const { return m_application; }

  // Opens a tab for a connection and selects it; the workspace is not bound to it yet.
  workspace::Workspace& create_workspace(std::shared_ptr<vossa::contracts::database::IConnection> connection,
                                         std::shared_ptr<orvandel::model::setting::Server> server,
                                         const std::string& folder = {});
  // The open workspaces, in the order of opening.
  const std::vector<workspace::Workspace*>& get_open_workspaces() const { return m_workspaces; }
  // The current worksheet of the current workspace; null while no worksheet is open.
  Gtk::Widget* get_current_worksheet();
  HomeView& get_home() { return *m_home; }
  AdwTabView* get_tab_view() const { return m_view_client; }

  // IWorkbench
  std::vector<contracts::ide::IWorkspace*> get_workspaces() override;
  // The main window closes through its own sequence (on_close_request): it never refuses here.
  bool try_close() override { return true; }
  Gtk::Window* get_window() override { return this; }
  ConnectionView* get_starter() override { return m_connections; }
  Gtk::Widget* get_tabs() override;
  // The selected tab's workspace; null without one.
  workspace::Workspace* get_workspace() override;
  AdwToastOverlay* get_overlay() const { return m_overlay; }

  // "connections" or "home" shows that page; the empty tag goes back to the workbench page when a
  // workspace is open.
  void update_starter(const std::string& tag);
  // The visible page: "workbench", "connections" or "home".
  std::string get_visible_page() const;
  // CSS of "titlebar", "welcome" or "connections"; "none" removes the style class.
  void update_style(const std::string& view_name, const std::string& style);

  void action_tab_pin();
  void action_tab_unpin();
  void action_tab_close_active();
  void action_tab_close_others();
  void action_tab_close_left();
  void action_tab_close_right();
  void action_tab_close_all();
  // Sets up the tab context menu for `page` (null forgets it).
  void setup_tab_menu(AdwTabPage* page);

  void toggle_fullscreen();
  // Fetches the version record and offers or announces a newer version.
  void version_update_check();

  // Closes every shared connection (the connection manager's close-all).
  static void close_connections();

  void load_window_position();
  void save_window_position();

protected:
  bool on_close_request() override;

private:
  void apply_style_sheet();
  void close_confirm();
  void shutdown_sequence();
  // The steps of closing, one workspace after the other. Saving skips the pages that would write
  // to the server unless `server_edits`.
  void save_workspaces(std::shared_ptr<std::vector<workspace::Workspace*>> pending, std::size_t index,
                       bool server_edits);
  // Each workspace's open transaction committed or rolled back as the user answers (a Cancel keeps
  // the window), then the layouts saved.
  void end_sessions(std::shared_ptr<std::vector<workspace::Workspace*>> pending, std::size_t index);
  void save_layouts(std::shared_ptr<std::vector<workspace::Workspace*>> pending, std::size_t index);
  void on_workspace_closed(workspace::Workspace* page);
  void show_update_toast();
  void announce_version(const std::string& version, const std::string& page);
  bool on_key_pressed(guint keyval, guint keycode, Gdk::ModifierType state);
  Glib::RefPtr<Gio::ActionMap> workbench_actions() const;
  static void on_close_answer(AdwMessageDialog* dialog, const char* response, gpointer self);
  static void on_announce_clicked(AdwToast* toast, gpointer link);
  static void free_link(gpointer link, GClosure* closure);

  app::OApplication& m_application;
  AdwToastOverlay* m_overlay = nullptr;
  Gtk::Stack* m_navigation = nullptr;
  Gtk::WindowHandle* m_header_main = nullptr;
  Gtk::Stack* m_stack_header = nullptr;
  AdwWindowTitle* m_window_title = nullptr;
  Gtk::MenuButton* m_menu_main = nullptr;
  Gtk::Stack* m_stack_client = nullptr;
  AdwStatusPage* m_welcome = nullptr;
  AdwTabView* m_view_client = nullptr;
  AdwSplitButton* m_split_button_open = nullptr;
  ConnectionView* m_connections = nullptr;
  HomeView* m_home = nullptr;
  Glib::RefPtr<Gio::Menu> m_main_menu;
  Glib::RefPtr<Gtk::CssProvider> m_welcome_provider;
  Glib::RefPtr<Gtk::CssProvider> m_titlebar_provider;
  Glib::RefPtr<Gtk::CssProvider> m_style_sheet;
  Glib::RefPtr<Gio::SimpleActionGroup> m_navigation_actions;
  AdwTabPage* m_menu_page = nullptr;
  std::vector<workspace::Workspace*> m_workspaces;
  bool m_closing = false;
  sigc::connection m_update_timer;
  sigc::connection m_announce;
};

}  // namespace orvandel::interface::workbench
