#pragma once

#include <memory>
#include <string>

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

// "Generate document": an HTML or Markdown file describing the ticked tables and views of the
// connection's initial database. Objects are read on the connection's worker, when the list is
// loaded and again at each Generate.
class DocumentsDialog : public helpers::AdwWindowBase {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  enum Column : std::size_t { SELECTION = 0, TYPE = 1, SCHEMA = 2, NAME = 3, KIND = 4 };

  DocumentsDialog();
  ~DocumentsDialog() override;

  // A dialog over `parent` for the connection (none: an empty list), deleted once it is closed.
  static DocumentsDialog* open(const Connection& connection, Gtk::Window* parent);

  // Fills the document information and lists the database's tables and views.
  void initialize(const Connection& connection);

  // "A"/"a" ticks every row, "N"/"n" clears them; the key is never consumed.
  bool view_key_pressed_handler(guint keyval);
  void button_filename_clicked_handler();
  void button_cancel_clicked_handler();
  void button_generate_clicked_handler();

  // The extension of the chosen file type (".html" or ".md").
  std::string get_extension() const;

  // Why the list holds nothing, once loaded; empty while it holds objects or loads.
  std::string get_empty_reason() const;

  // Emitted when the list has been loaded, and when a Generate has ended (`ok`: written).
  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }
  sigc::signal<void(bool)>& signal_generated() { return m_signal_generated; }

  Gtk::ColumnView& datagrid;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  AdwComboRow* combo_row_format;
  AdwEntryRow* entry_row_filename;
  AdwEntryRow* entry_row_title;
  AdwEntryRow* entry_row_version;
  AdwEntryRow* entry_row_description;
  AdwEntryRow* entry_row_organization;
  AdwEntryRow* entry_row_website;
  Glib::RefPtr<model::data::TableModel> objects;

private:
  explicit DocumentsDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void load_tables();
  std::string initial_database() const;

  Connection m_connection;
  Gtk::Label& m_label_empty;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_loaded;
  sigc::signal<void(bool)> m_signal_generated;
};

}  // namespace orvandel::interface::dialogs
