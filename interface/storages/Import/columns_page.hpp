#pragma once

#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <glibmm/object.h>
#include <gtkmm/builder.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class ColumnView;
class DropDown;
class SingleSelection;
class StringList;
class Switch;
}  // namespace Gtk

namespace orvandel::interface::storages::import {

class ImportAssistant;

// One source column of the file and the target column it fills (empty: none).
class ColumnMapping : public Glib::Object {
public:
  static Glib::RefPtr<ColumnMapping> create(const std::string& source = {}, const std::string& target = {});

  const std::string& get_source() const { return m_source; }
  void set_source(const std::string& source) { m_source = source; }
  const std::string& get_target() const { return m_target; }
  void set_target(const std::string& target) { m_target = target; }

protected:
  ColumnMapping(const std::string& source, const std::string& target);

private:
  std::string m_source;
  std::string m_target;
};

// The target database, schema and table, the target column of every source column, the import
// action and two switches. Lists are read on the connection's worker; a source column is paired
// with the target column of exactly its name (without surrounding blanks) until the user changes it.
class ColumnsPage : public BasePage {
public:
  explicit ColumnsPage(ImportAssistant& wizard);
  ~ColumnsPage() override;

  void initialize() override;
  void completion() override;

  void combo_database_changed_handler();
  void combo_schema_changed_handler();
  void combo_table_changed_handler();

  // The names the three lists show selected.
  std::string get_database() const;
  std::string get_schema() const;
  std::string get_table() const;
  // Emitted when the columns of the selected table have been read (or failed).
  sigc::signal<void()>& signal_table_loaded() { return m_signal_table_loaded; }
  // Whether a list or the table's columns are still being read.
  bool get_loading() const { return m_pending > 0; }

  Gtk::ColumnView& mapping;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Gtk::DropDown& combo_database;
  Gtk::DropDown& combo_schema;
  Gtk::DropDown& combo_table;
  AdwComboRow* combo_action;
  Gtk::Switch& switch_inconvertible;
  Gtk::Switch& switch_error_continue;
  Glib::RefPtr<Gtk::StringList> model_database;
  Glib::RefPtr<Gtk::StringList> model_schema;
  Glib::RefPtr<Gtk::StringList> model_table;
  Glib::RefPtr<Gio::ListStore<ColumnMapping>> mappings;
  // The empty text, then the target table's columns.
  Glib::RefPtr<Gtk::StringList> targets;

private:
  ColumnsPage(ImportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  // Reads a list on the worker and shows it, selecting `wanted` (else the first entry), then runs
  // `changed` once.
  void load_list(Gtk::DropDown& drop, const Glib::RefPtr<Gtk::StringList>& model,
                 std::function<std::vector<std::string>()> read, const std::string& wanted,
                 void (ColumnsPage::*changed)());
  void remap();

  ImportAssistant& m_import;
  unsigned m_filling = 0;
  int m_pending = 0;
  unsigned m_table_generation = 0;
  sigc::signal<void()> m_signal_table_loaded;
};

}  // namespace orvandel::interface::storages::import
