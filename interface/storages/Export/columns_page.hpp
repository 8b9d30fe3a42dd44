#pragma once

#include <memory>
#include <string>

#include <gtkmm/builder.h>

#include "interface/storages/Export/export_assistant.hpp"
#include "interface/storages/base_page.hpp"
#include "marnel/data/table_model.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class ColumnView;
class SingleSelection;
class StringList;
class Switch;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::interface::storages::export_ {

// Per chosen object, which columns go to its file and under which titles. The columns of the object
// shown are read from the server; the choices of every object shown are kept for the whole wizard,
// and an object never shown exports all its columns.
class ColumnsPage : public BasePage {
public:
  enum Column : std::size_t { STATE = 0, SOURCE = 1, TARGET = 2 };

  explicit ColumnsPage(ExportAssistant& wizard);

  void initialize() override;
  void completion() override;

  void table_changed_handler();
  void columns_all_changed_handler();
  // Keeps the choices of the object shown.
  void save_mapping_change();
  void selection_changed_handler(orvandel::model::data::RowModel& row, bool active);
  void column_target_value_changed(orvandel::model::data::RowModel& row, const std::string& text);

  // The object whose columns the list shows; empty while none is.
  const std::string& get_shown() const { return m_shown; }
  // Emitted when the columns of a newly selected object have been read (or failed).
  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }

  AdwComboRow* combo_row_tables;
  Gtk::ColumnView& mapping;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Gtk::Switch& switch_row_all;
  Glib::RefPtr<orvandel::model::data::TableModel> columns;

private:
  ColumnsPage(ExportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  std::string selected_name() const;
  void show_columns(const std::string& name, const orvandel::model::meta::MetaTable& table);

  ExportAssistant& m_export;
  Glib::RefPtr<Gtk::StringList> m_names;
  ExportColumns m_mappings;  // the choices saved per object
  std::string m_shown;
  bool m_changed = false;
  bool m_filling = false;
  unsigned m_generation = 0;
  sigc::signal<void()> m_signal_loaded;
};

}  // namespace orvandel::interface::storages::export_
