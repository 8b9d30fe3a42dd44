#pragma once

#include <map>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/menu.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/filter.h>
#include <gtkmm/filterlistmodel.h>
#include <gtkmm/gridview.h>
#include <gtkmm/label.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/sortlistmodel.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <sigc++/signal.h>

#include "interface/contracts/ide/iobject_list.hpp"
#include "interface/mixin/iexploration.hpp"
#include "interface/objects/worksheet.hpp"
#include "marnel/meta/db_object.hpp"

namespace orvandel::model::data {
class RowModel;
class TableModel;
}  // namespace orvandel::model::data

namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::helpers {
struct KeyGroup;
}

namespace orvandel::interface::objects {

// The object list of one kind (tables, views, routines, users, ...) of a database and schema, as
// a table ("detail") or as icons ("iconic"), with a search filter and a context menu chosen by the
// kind and the selection. Its commands are the "explorer" actions, which read `selection` and call
// the object operations it answers as an IExploration.
//
// Lists load on the connection's worker; while one loads, the page shows a spinner, and the list
// on screen, its kind and its coordinates stay until the new one arrives.
class ExplorerView : public Worksheet, public mixin::IExploration, public contracts::ide::IObjectList {
public:
  using Connection = Worksheet::Connection;
  using DbObject = orvandel::model::meta::DbObject;

  ExplorerView();
  ~ExplorerView() override;

  // The list's keys: rename (F2) the selected object.
  static const helpers::KeyGroup& keys();

  // Builds the menus and lists the tables of `database`.`schema`.
  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;

  // Shows the kind's title and `icon` at once and loads the objects of `kind`; on success the
  // list, kind, database, schema and extend become the new ones. A failure shows "Failed to load
  // tables: %s" and keeps the list. A newer call supersedes one still loading.
  void explore(DbObject kind, const std::string& database, const std::string& schema, const std::string& icon,
               const std::string& extend);
  // Runs the connection explorer's `command` on every selected object, in list order, then
  // reloads; the first failure is shown and ends the run. Nothing without a selection.
  void execute(const std::string& command);

  DbObject get_kind() const override { return m_kind; }
  const std::string& get_icon_name() const { return m_icon; }
  // The kind's tab title ("Table", "Partition function", ...), translated.
  const std::string& get_title_of(DbObject kind) const;
  Glib::RefPtr<Gtk::FilterListModel> get_model() const { return m_filter_model; }
  Gtk::ColumnView& get_grid() { return *m_view_detail; }
  // While a list loads, and until it is filtered and sorted.
  bool get_loading() const { return m_loading || m_filter_model->get_pending() > 0 || m_sort_model->get_pending() > 0; }
  // The selected rows in ascending position of the shown (sorted, filtered) list.
  std::vector<Glib::RefPtr<orvandel::model::data::RowModel>> get_selected_rows() const;
  // The context menu for the current kind, extend and selection; null when the map has none.
  Glib::RefPtr<Gio::MenuModel> get_context_menu() const;
  // A list of both routine kinds cannot say which one a new routine is: Append asks, under its
  // button, with the two kinds the list's menu offers.
  void ask_routine_kind();

  Connection get_dbclient() const override { return get_connection(); }

  // After each load on the main loop: true when the list was replaced.
  sigc::signal<void(bool)>& signal_explored() { return m_signal_explored; }

  // The selection over the sorted, filtered list; the commands read it.
  Glib::RefPtr<Gtk::MultiSelection> selection;

private:
  void build_menus(const Connection& connection);
  void show_list(const Glib::RefPtr<orvandel::model::data::TableModel>& model);
  void make_columns(const Glib::RefPtr<orvandel::model::data::TableModel>& model);
  void setup_iconic();
  bool filter(const orvandel::model::data::RowModel* row) const;
  void open_context_menu(Gtk::PopoverMenu& popover, double x, double y);
  std::string routine_icon(const orvandel::model::data::RowModel& row, bool cut) const;
  void show_layout();
  // Edit and Append (window commands) for the kind listed: insensitive, with the reason, for a kind
  // without an editor.
  void update_commands();

  widgets::Toolbar* m_toolbar = nullptr;
  Gtk::Stack* m_stack = nullptr;
  Gtk::Spinner* m_spinner = nullptr;
  Gtk::ColumnView* m_view_detail = nullptr;
  Gtk::GridView* m_view_iconic = nullptr;
  Gtk::SearchEntry* m_search_entry = nullptr;
  Gtk::Box* m_notice = nullptr;
  Gtk::Label* m_label_notice = nullptr;
  Gtk::Button* m_button_edit = nullptr;
  Gtk::Button* m_button_append = nullptr;
  Gtk::PopoverMenu m_pop_menu_detail;
  Gtk::PopoverMenu m_pop_menu_iconic;
  Gtk::PopoverMenu m_pop_menu_append;
  Glib::RefPtr<Gtk::Filter> m_custom_filter;
  Glib::RefPtr<Gtk::FilterListModel> m_filter_model;
  Glib::RefPtr<Gtk::SortListModel> m_sort_model;

  DbObject m_kind = DbObject::UNKNOWN;
  std::string m_icon;
  std::string m_layout = "detail";
  std::string m_columns;  // titles and types of the columns shown
  bool m_loading = false;
  unsigned m_generation = 0;
  std::map<std::string, Glib::RefPtr<Gio::MenuModel>> m_menus;
  std::vector<std::string> m_titles;
  sigc::signal<void(bool)> m_signal_explored;
};

}  // namespace orvandel::interface::objects
