#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>

#include "interface/helpers/foreign_widget.hpp"
#include "marnel/data/table_model.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace Gtk {
class ColumnView;
class EventControllerKey;
class Label;
class SingleSelection;
class Window;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::dialogs {

// "Generate document": an HTML or Markdown file describing the ticked tables and views of one of the
// connection's databases, chosen in the dialog. Objects are read on the connection's worker, when
// the list is loaded and again at each Generate.
class DocumentsDialog : public helpers::AdwWindowBase {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  enum Column : std::size_t { SELECTION = 0, TYPE = 1, SCHEMA = 2, NAME = 3, KIND = 4 };

  DocumentsDialog();
  ~DocumentsDialog() override;

  // A dialog over `parent` for the connection (none: an empty list), deleted once it is closed.
  // It starts on `database`, or on the profile's default database when that is empty.
  static DocumentsDialog* open(const Connection& connection, Gtk::Window* parent, const std::string& database = {});

  // Fills the document information, offers the connection's databases and lists the tables and
  // views of `database` (empty: the profile's default database, if any).
  void initialize(const Connection& connection, const std::string& database = {});

  // The database the document describes (empty while none is chosen).
  const std::string& get_database() const { return m_database; }

  // "A"/"a" ticks every row, "N"/"n" clears them; the key is never consumed.
  bool view_key_pressed_handler(guint keyval);
  void button_filename_clicked_handler();
  void button_cancel_clicked_handler();
  void button_generate_clicked_handler();

  // The extension of the chosen file type (".html" or ".md").
  std::string get_extension() const;

  // Why the list holds nothing, once loaded; empty while it holds objects or loads.
  std::string get_empty_reason() const;

  // Emitted when the list of objects has been loaded, and when a Generate has ended (`ok`: written).
  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }
  sigc::signal<void(bool)>& signal_generated() { return m_signal_generated; }

  Gtk::ColumnView& datagrid;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  AdwComboRow* combo_row_database;
  AdwComboRow* combo_row_format;
  AdwEntryRow* entry_row_filename;
  AdwEntryRow* entry_row_title;
  AdwEntryRow* entry_row_version;
  AdwEntryRow* entry_row_description;
  AdwEntryRow* entry_row_organization;
  AdwEntryRow* entry_row_website;
  Glib::RefPtr<orvandel::model::data::TableModel> objects;

private:
  explicit DocumentsDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void load_tables();
  void load_databases();
  // The user chose another database in the list.
  void database_chosen();
  std::string initial_database() const;

  Connection m_connection;
  std::string m_database;
  // The names combo_row_database offers, in its order; none is chosen while they are filled in.
  std::vector<std::string> m_databases;
  bool m_filling_databases = false;
  Gtk::Label& m_label_empty;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_loaded;
  sigc::signal<void(bool)> m_signal_generated;
};

}  // namespace orvandel::interface::dialogs
