#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <gtkmm/builder.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::model::meta {
class MetaDatabase;
class MetaObject;
class MetaSchema;
}  // namespace orvandel::model::meta
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::model {

// Picks tables and views of a live database for the current diagram: a saved connection, one of
// its databases, and a tree of its schemas, tables and views with a switch per row. Save answers
// with "response"; the chosen objects are then read in full on the connection's worker.
//
// Everything that reaches the server runs on the connection's worker; the dialog stays usable.
// Use: new, connect "response", helpers::present_owned.
class EntityDialog : public helpers::AdwWindowBase {
public:
  using Database = std::shared_ptr<::orvandel::model::meta::MetaDatabase>;
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  EntityDialog();
  ~EntityDialog() override;

  // Emitted by Save, before the dialog closes.
  sigc::signal<void()>& signal_response() { return m_signal_response; }

  // A database object named after the chosen database whose schemas hold only the switched-on
  // tables and views (filled in full), in tree order; the first failure of a fill ends it.
  // The work holds the connection, so it may go on after the dialog is gone; `cancellable` (the
  // receiving page's) stops the answer.
  void get_dataset_async(vossa::foundation::AsyncCallback<Database> callback,
                         const Glib::RefPtr<Gio::Cancellable>& cancellable = {});
  static Database get_dataset_finish(const std::shared_ptr<vossa::foundation::AsyncResult<Database>>& result);

  Gtk::DropDown& get_connections() { return m_combo_connections; }
  Gtk::DropDown& get_databases() { return m_combo_databases; }
  const Glib::RefPtr<Gtk::StringList>& get_database_names() const { return m_model_databases; }
  const Glib::RefPtr<Gtk::TreeListModel>& get_tree() const { return m_tree; }
  // The state of a row's switch, with what it passes down to the schema's objects and up to the
  // rows above it.
  void switch_row(const Glib::RefPtr<Gtk::TreeListRow>& row, bool on);
  // Sets the switches shown below `root` to their rows' state.
  void show_switches(Gtk::Widget& root);
  // Whether work on the server is under way.
  bool is_busy() const { return m_busy > 0; }

private:
  struct Hold;

  explicit EntityDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void build_columns(const Glib::RefPtr<Gtk::Builder>& builder);
  void connection_changed_handler();
  void database_changed_handler();
  Glib::RefPtr<Gio::ListModel> children_of(const Glib::RefPtr<Glib::ObjectBase>& item);
  void show_error(const std::string& text);
  void release_connection();

  Gtk::DropDown& m_combo_connections;
  Gtk::DropDown& m_combo_databases;
  Gtk::ColumnView& m_entities;
  Glib::RefPtr<Gtk::StringList> m_model_connections;
  Glib::RefPtr<Gtk::StringList> m_model_databases;
  Glib::RefPtr<Gtk::SingleSelection> m_selection;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  std::vector<std::string> m_uuids;
  Connection m_connection;
  // The dialog's hold on the connection; work still under way when the dialog goes keeps it too.
  std::shared_ptr<Hold> m_hold;
  std::string m_provider;
  std::string m_database;
  int m_busy = 0;
  // Answers that arrive after the dialog went are dropped.
  // Cancelled when the dialog goes: no answer of the server arrives after that.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_response;
};

}  // namespace orvandel::interface::model
