#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <adwaita.h>

#include <giomm/file.h>
#include <giomm/liststore.h>
#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/columnview.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gridview.h>
#include <gtkmm/listview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/treelistmodel.h>

#include "interface/contracts/ide/istarter.hpp"
#include "interface/workbench/connection_item.hpp"

namespace orvandel::model::setting {
class Server;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::helpers {
struct KeyGroup;
}

namespace orvandel::interface::workbench {

class Workbench;

// The page that lists the saved server profiles (as icons or as a table, on a carousel), keeps the
// favourite and recent connections in a sidebar, and opens a workspace for the profile the user
// picks. Its commands are the "starter" actions.
class ConnectionView : public Gtk::Box, public contracts::ide::IStarter {
public:
  explicit ConnectionView(Workbench& window);
  ~ConnectionView() override;

  // Follows the saved profiles and loads the rows.
  void initialize();
  void load_connections() override;
  // 0 icon view, 1 table view; any other index changes nothing.
  void scroll_to_page(unsigned index);
  // Selects the first visible row of the server with this uuid.
  void select_connection(const std::string& uuid);
  // CSS of the icon view: empty removes the custom style, "none" the style class.
  void update_iconic_style(const std::string& style);

  // Opens the profile in a workspace: its folders, the shared connection, a new tab. While one
  // open of a profile runs, another request for it is dropped; an open workspace of the profile
  // is selected instead of opening a second. `done` runs at the end, whatever the outcome.
  void open_server(const std::shared_ptr<orvandel::model::setting::Server>& server, bool from_recents,
                   std::function<void()> done = {}) override;
  // Opens the profile a favourite or recent entry names (by uuid); nothing when it is gone.
  void open_server_mate(const std::string& uuid, bool from_recents, std::function<void()> done = {}) override;
  bool is_opening(const std::string& uuid) const { return m_opening.count(uuid) > 0; }

  // The item of the selected row, or null.
  Glib::RefPtr<ConnectionItem> get_selected_item() const;
  Glib::RefPtr<Gtk::TreeListRow> get_selected_row() const;
  bool get_selected(Kind& kind, Server& server) const override;
  void toggle_selected() override;
  Server get_selected_favorite() const override;
  Glib::RefPtr<Gtk::SingleSelection> get_selection() const { return m_selection; }
  Glib::RefPtr<Gtk::SingleSelection> get_selection_favorites() const { return m_selection_favorites; }
  Gtk::Widget& get_header() { return *m_header; }
  Gtk::MenuButton& get_menu_button() { return *m_menu_button; }
  Gtk::GridView& get_view_iconic() { return *m_view_iconic; }
  // The folder of a connection: the user-data folder, the provider, the profile's title. The first
  // makes it with its AutoSave, Model and Script folders and tells a failure; the second only names it.
  std::string build_connection_folders(const orvandel::model::setting::Server& server);
  std::string connection_folder(const orvandel::model::setting::Server& server);
  // Files dropped on the page: SQLite database files (".db", ".sqlite") would become profiles, but
  // no provider here opens them, so each file is logged and the user is told once why nothing was
  // added. Always accepted.
  bool drop_files(const std::vector<Glib::RefPtr<Gio::File>>& files);
  // The keys of both views: new (N), open (O, Return) and delete (Delete, Control+D) a
  // connection; every key goes on to the views.
  static const helpers::KeyGroup& keys();

private:
  // The pages of the carousel (icons, table) and the sidebar's lists.
  void build_views();
  void build_icon_view();
  void build_table_view();
  void attach_view_keys();
  void build_mate_lists();
  void show_context_menu(Gtk::PopoverMenu& popover, Gtk::Widget& relative, double x, double y,
                         const Glib::RefPtr<ConnectionItem>& item);
  void on_connection_opened(const std::shared_ptr<orvandel::model::setting::Server>& saved,
                            const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                            bool from_recents);
  void show_error(const std::string& text);
  void activate(const char* detailed, const Glib::VariantBase& parameter = {});

  Workbench& m_window;
  Gtk::Widget* m_header = nullptr;
  Gtk::MenuButton* m_menu_button = nullptr;
  AdwCarousel* m_carousel = nullptr;
  AdwFlap* m_flap = nullptr;
  Gtk::GridView* m_view_iconic = nullptr;
  Gtk::ColumnView* m_view_detail = nullptr;
  Gtk::ListView* m_listview_favorites = nullptr;
  Gtk::ListView* m_listview_recents = nullptr;
  Gtk::PopoverMenu m_menu_context_iconic;
  Gtk::PopoverMenu m_menu_context_detail;
  Gtk::PopoverMenu m_popover_favorites;
  Glib::RefPtr<Gio::MenuModel> m_menu_connection;
  Glib::RefPtr<Gio::Menu> m_menu_group;
  Glib::RefPtr<Gio::MenuModel> m_menu_organization;
  Glib::RefPtr<Gio::Menu> m_menu_creation;
  Glib::RefPtr<Gtk::TreeListModel> m_tree_model;
  Glib::RefPtr<Gtk::SingleSelection> m_selection;
  Glib::RefPtr<Gtk::SingleSelection> m_selection_favorites;
  Glib::RefPtr<Gtk::SingleSelection> m_selection_recents;
  Glib::RefPtr<Gio::ListStore<ConnectionItem>> m_favorites;
  Glib::RefPtr<Gio::ListStore<ConnectionItem>> m_recents;
  Glib::RefPtr<Gtk::CssProvider> m_style_provider;
  std::set<std::string> m_opening;
  sigc::connection m_servers_changed;
};

}  // namespace orvandel::interface::workbench
