#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sortlistmodel.h>
#include <gtkmm/treelistmodel.h>
#include "interface/helpers/weak_object.hpp"

#include "interface/contracts/ide/irepository.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/helpers/foreign_widget.hpp"
#include "interface/repository/repository_menu.hpp"

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::helpers {
struct KeyGroup;
}

namespace orvandel::interface::repository {

class DatabaseProxy;
class MemberList;

// The object tree of a workspace: the server's databases, under each its classifier nodes
// ("Tables", "Views", ...), their objects and the columns of tables. A node's children are read
// on the connection's worker the first time the tree shows them; until they arrive the node shows
// a "Loading..." row, and the window stays responsive however many objects a database holds.
class RepositoryPane : public helpers::AdwBinBase, public contracts::ide::IRepository {
public:
  using MetaPtr = std::shared_ptr<orvandel::model::meta::MetaObject>;
  using Store = Gio::ListStore<contracts::MetaItem>;

  RepositoryPane();
  ~RepositoryPane() override;

  void initialize_async(contracts::ide::IWorkspace& workspace, const Connection& connection,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void initialize_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;
  // The database the tree opens on when it is built, while the server has it; else the profile's,
  // else the first.
  void set_start_database(const std::string& database) { m_start_database = database; }
  Row tree_list_locate(const Row& row, const std::string& name, bool select) override;
  void tree_list_refresh(const Row& row) override;
  void refresh_object(const contracts::ide::SavedObject& saved) override;
  // Reads the list of databases again: adds the new ones and drops the gone ones, keeping the rest
  // (and what is open under them) as it is.
  void refresh_databases();
  void tree_list_rename(const Row& row) override;
  void tree_list_delete(const Row& row) override;
  bool tree_list_selected(Row& row) override;
  Connection get_connection() override { return m_connection; }

  // Renames the row's object on the server (the rename dialog's answer); blanks around the name
  // are dropped, and an empty or unchanged name does nothing.
  void rename_to(const Row& row, const std::string& name);
  // The text a drag of the selected rows carries: quoted identifiers joined by ",", a column as
  // `table`.`column`; classifier nodes are left out.
  std::string drag_text() const;
  // Expands a row and, under it, its first schema (if any) and its "Tables" node, selecting the
  // first table; the tree is loaded on the way as needed.
  void expand_table(const Row& row);
  // Drops every answer still to come from the server (the workspace is closing).
  void close();
  // Whether any node is waiting for its children from the server, or still taking them in.
  bool is_loading() const { return !m_running.empty() || !m_fillings.empty(); }

  Gtk::ColumnView& get_view() { return *m_view; }
  const Glib::RefPtr<Gtk::MultiSelection>& get_selection() const { return m_selection; }
  RepositoryMenu& get_menu() { return m_menu; }
  Gtk::PopoverMenu& get_context_menu() { return *m_context_menu; }
  // The tree's keys: rename (F2), refresh (F5) and open (Return) the selected row.
  static const helpers::KeyGroup& keys();
  // Emitted with the context menu when it is about to show, so that others (extensions) may
  // change it first.
  sigc::signal<void(Gtk::PopoverMenu*)>& signal_popup_menu() { return m_signal_popup_menu; }

private:
  using Databases = std::map<std::string, std::string>;
  // Lists the server's databases on the connection's worker; a failure is shown and gives null.
  void read_databases(std::function<void(const Databases*)> done);
  void build_tree(vossa::foundation::AsyncCallback<void> callback);
  Glib::RefPtr<Gio::ListModel> create_child_model(const Glib::RefPtr<Glib::ObjectBase>& item);
  void load_children(const MetaPtr& object);
  void tree_items_changed_handler(guint position, guint removed, guint added);
  // Puts the tree back where it was scrolled once the rows that change now are laid out.
  void keep_place();
  void fill_store(const Glib::RefPtr<Store>& store, const MetaPtr& object);
  // A classifier's members go into its node in slices, each short enough to keep the window drawing
  // (the rows the view makes for the visible members cost most); the first slice goes in at once,
  // so that the node shows its first members when it opens.
  Glib::RefPtr<MemberList> fill_in_slices(const std::vector<MetaPtr>& members);
  bool fill_next_slice();
  // Puts the rest of a node's members in at once, for a caller that looks for one of them.
  void finish_filling(const Glib::RefPtr<Gio::ListModel>& children);
  Row row_at(guint position) const;
  // The row at the lowest selected position, or the first row when nothing is selected.
  Row first_selected_or_first() const;
  void rebuild_row(const Row& row);
  void selection_changed_handler();
  // The object under the selection for a key; null (and the key goes on) for a classifier when
  // `objects_only`, or with nothing selected.
  Row row_for_key(bool objects_only) const;
  void clicked_handler(int n_press, double x, double y);
  void activated_handler(guint position);
  void show_error(const std::string& text);
  void put_place_back();
  // Runs `then` after the next frame's layout (the window's own comes first), connected through
  // `waiting`; false when the pane has no frames.
  bool after_next_layout(sigc::connection& waiting, std::function<void()> then);

  Gtk::ScrolledWindow* m_scroller = nullptr;
  sigc::connection m_place_kept;
  // Puts the place back once the rows are laid out.
  sigc::connection m_place_frame;
  // The place to put back, while rows replaced under a node are read and laid out.
  std::optional<double> m_place;
  Gtk::ColumnView* m_view = nullptr;
  Gtk::PopoverMenu* m_context_menu = nullptr;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  Glib::RefPtr<Gtk::SortListModel> m_sort_model;
  Glib::RefPtr<Gtk::MultiSelection> m_selection;
  RepositoryMenu m_menu;
  Connection m_connection;
  // The workspace while it lasts: null once it has closed, which may be before the pane goes.
  contracts::ide::IWorkspace* workspace() const;

  contracts::ide::IWorkspace* m_workspace = nullptr;
  // Cancelled when that workspace closes.
  Glib::RefPtr<Gio::Cancellable> m_workspace_closed;
  std::unique_ptr<DatabaseProxy> m_proxy;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
  // Objects whose children are being read, with the stores that wait for them.
  std::map<orvandel::model::meta::MetaObject*, std::vector<helpers::WeakObject<Store>>> m_loading;
  // Objects being read on the worker right now.
  std::set<orvandel::model::meta::MetaObject*> m_running;
  // What the explorer was last pointed at, so that a selection within one list does not reload it.
  std::string m_explored;
  // A table row waiting for its database's children before it can be expanded and selected.
  std::shared_ptr<std::function<void()>> m_pending_expand;
  // Nodes whose members are still going in, first come first served.
  struct Filling {
    helpers::WeakObject<MemberList> list;
  };
  std::deque<Filling> m_fillings;
  sigc::connection m_filler;
  // Wait for the frame that lets the filler go on, or for so long.
  sigc::connection m_filler_frame;
  sigc::connection m_filler_wait;
  // When the slices going in ahead of drawing began; 0 while the filler waits behind a frame.
  gint64 m_burst_start = 0;
  // Goes on filling after the next frame.
  void fill_after_frame();
  // Members a slice holds, adjusted to what the last one took.
  std::size_t m_slice_size = 1;
  std::string m_start_database;
  // Names from a node down to one below it.
  using Path = std::vector<std::string>;
  using Paths = std::vector<Path>;
  // Expands the rows `open` names under `row` (parents first).
  void reopen(const Row& row, const Paths& open);
  sigc::signal<void(Gtk::PopoverMenu*)> m_signal_popup_menu;
};

}  // namespace orvandel::interface::repository
