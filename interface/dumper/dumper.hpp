#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>
#include <sigc++/connection.h>

#include "interface/contracts/itree_model_proxy.hpp"
#include "interface/helpers/foreign_widget.hpp"

typedef struct _AdwActionRow AdwActionRow;
typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;
typedef struct _AdwExpanderRow AdwExpanderRow;

namespace Gtk {
class Button;
class ColumnView;
class ListItem;
class ProgressBar;
class SingleSelection;
class StringList;
class Switch;
class TreeListModel;
class TreeListRow;
class Window;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaObject;
}
namespace orvandel::vossa::contracts {
class ThreadProgress;
}
namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::dumper {

class ThreadRunHost;

// "Dump and Transform": the user ticks databases, tables, views and routines in a tree of the
// server's objects, chooses the file and starts the dump, which runs on the thread "SQL Dump" while
// the dialog polls its counters, time and messages. Ticking an object ticks everything below it;
// clearing one clears everything below it and everything above it.
class Dumper : public helpers::AdwWindowBase, public contracts::ITreeModelProxy {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Objects = std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>>;

  Dumper();
  ~Dumper() override;

  // A dialog over `parent` for the connection, deleted once it is closed.
  static Dumper* open(const Connection& connection, const std::string& database, const std::string& schema,
                      const std::string& name, Gtk::Window* parent);

  // Lists the server's databases (on the connection's worker; signal_loaded() tells when).
  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& name);

  // The ticked objects, in tree order: a ticked database whole, else (once it was read) its ticked
  // schemas whole, else their ticked tables, views, routines and events.
  Objects collect_database_object() const;
  // Ticks or clears the object of a tree row, as its switch does.
  void selection_changed_handler(const Glib::RefPtr<Gtk::TreeListRow>& row, bool active);
  // "DATABASE, SCHEMA, ..." of the switches that are on.
  std::string get_ddl_flags() const;

  std::string get_filepath() const;
  void set_filepath(const std::string& path);

  void button_filepath_clicked_handler();
  void button_start_handler();
  void button_stop_handler();
  void button_close_handler();
  void update_expander_title();
  // Says on the page where the file will load: the database it creates and fills, or the client's.
  void update_loading_note();

  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }
  // Emitted when a dump has ended and its last messages are shown.
  sigc::signal<void()>& signal_finished() { return m_signal_finished; }

  // ITreeModelProxy
  Glib::RefPtr<Gio::ListModel> create_model_handler(const Glib::RefPtr<Glib::ObjectBase>& item) override;
  bool get_has_additional() const override { return true; }
  bool get_has_classifier() const override { return true; }
  bool get_has_column() const override { return false; }
  bool get_is_repository() const override { return false; }
  std::shared_ptr<vossa::contracts::database::IConnection> get_connection() const override { return m_connection; }
  Glib::RefPtr<Gio::Cancellable> get_load_cancellable() const override { return m_cancellable; }
  Gtk::Widget* get_error_parent() override { return this; }

  Gtk::ColumnView& repository;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  AdwExpanderRow* expander_parameters;
  AdwComboRow* combo_row_vendor;
  AdwEntryRow* entry_row_filepath;
  std::vector<Gtk::Switch*> switches;  // database, schema, table, view, function
  AdwActionRow* action_row_loading;
  AdwActionRow* action_row_total;
  AdwActionRow* action_row_processed;
  AdwActionRow* action_row_error;
  AdwActionRow* action_row_time;
  Gtk::ProgressBar& widget_progress;
  editor::CodeView& editor_message;
  Gtk::Button& button_start;
  Gtk::Button& button_stop;

private:
  explicit Dumper(const Glib::RefPtr<Gtk::Builder>& builder);
  void setup_columns(const Glib::RefPtr<Gtk::Builder>& builder);
  void set_roots(const Glib::RefPtr<Gio::ListStore<contracts::MetaItem>>& roots);
  void refresh_switches();
  void append_message(const std::string& message);
  bool poll();

  std::string m_database;
  std::string m_schema;
  std::string m_name;
  Glib::RefPtr<Gio::ListStore<contracts::MetaItem>> m_roots;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  Connection m_connection;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  std::shared_ptr<vossa::contracts::ThreadProgress> m_progress;
  std::shared_ptr<std::recursive_mutex> m_lock;
  std::shared_ptr<ThreadRunHost> m_host;
  sigc::connection m_poll;
  // The selection switches shown, with the rows they show.
  std::map<Gtk::Switch*, Glib::RefPtr<Gtk::TreeListRow>> m_bound;
  sigc::signal<void()> m_signal_loaded;
  sigc::signal<void()> m_signal_finished;
};

}  // namespace orvandel::interface::dumper
