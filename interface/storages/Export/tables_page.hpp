#pragma once

#include <string>

#include <gtkmm/builder.h>

#include "interface/storages/base_page.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class ColumnView;
class SingleSelection;
}  // namespace Gtk

namespace orvandel::interface::storages::export_ {

class ExportAssistant;

// The tables and views of the wizard's schema, each with a switch and the file it goes to. The list
// is read once from the server when the page is first shown; the page is complete once an object
// is switched on, the caller's own table from the start. Next keeps the objects switched on, in list order, with their
// files.
class TablesPage : public BasePage {
public:
  // The list's columns.
  enum Column : std::size_t { STATE = 0, TYPE = 1, NAME = 2, FILE = 3 };

  explicit TablesPage(ExportAssistant& wizard);

  void initialize() override;
  void completion() override;

  // Adds an object; the wizard's own table starts switched on with its default file.
  void table_model_add_row(const std::string& name, bool is_table);
  void selection_changed_handler(orvandel::model::data::RowModel& row, bool active);
  void column_file_value_changed(orvandel::model::data::RowModel& row, const std::string& text);

  // Emitted when a read of the list has ended, whether it succeeded or not.
  sigc::signal<void()>& signal_loaded() { return m_signal_loaded; }

  Gtk::ColumnView& mapping;
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Glib::RefPtr<orvandel::model::data::TableModel> objects;

private:
  TablesPage(ExportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  void refresh_row(const orvandel::model::data::RowModel& row);

  ExportAssistant& m_export;
  bool m_loading = false;
  sigc::signal<void()> m_signal_loaded;
};

}  // namespace orvandel::interface::storages::export_
