/*
 * Lists the tables and views of the schema and records which of them to export and to which file.
 * Showing the page starts a background read whose result is added as rows on the main loop; the
 * row named by TABLENAME starts out chosen. The toggle and the file cell edit the rows directly,
 * and these rows are the only record of the choices until completion. Completion then turns them
 * into the wizard's object list, which the later pages and the run work from.
 */
#include "interface/storages/Export/tables_page.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/singleselection.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Export/export_assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::storages::export_ {

using vossa::contracts::data::get_option;
using widgets::ListCells;
using widgets::TableRows;

TablesPage::TablesPage(ExportAssistant& wizard)
    : TablesPage(wizard, helpers::create_builder("/app/gtk/Storages/Export/tables.ui")) {}

TablesPage::TablesPage(ExportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard), mapping(helpers::get_widget<Gtk::ColumnView>(builder, "mapping")), m_export(wizard) {
  m_title = _("Select tables");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The field order must agree with the STATE, TYPE, NAME and FILE indexes used by the cells and
  // handlers below.
  objects = TableRows::create({"state", "type", "name", "file"}, {true});
  selection = Gtk::SingleSelection::create(objects);
  mapping.set_model(selection);
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_selection")
      ->set_factory(ListCells::toggle(STATE, [this](model::data::RowModel& row, std::size_t, bool active) {
        selection_changed_handler(row, active);
      }));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_type")->set_factory(ListCells::label(TYPE));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_name")->set_factory(ListCells::label(NAME));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_file")
      ->set_factory(ListCells::text(FILE, [this](model::data::RowModel& row, std::size_t, const std::string& text) {
        column_file_value_changed(row, text);
      }));
}

void TablesPage::initialize() {
  // A second showing while the list is read must not read it twice.
  if (m_loading) return;
  m_loading = true;
  auto connection = m_export.get_connection();
  const auto& options = m_wizard.get_options();
  // Shared by both callbacks: the worker fills it, and the main loop reads it only once the worker
  // is done.
  auto schema =
      model::meta::MetaSchema::create_with_names(get_option(options, "DATABASE"), get_option(options, "SCHEMA"));
  connection->run_async<bool>(
      [connection, schema] {
        connection->adapter()->fill_meta_object(*schema, false, true);
        return true;
      },
      [this, schema](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        // Cleared before the result is looked at, since get() may throw and a failed read must be
        // repeatable.
        m_loading = false;
        try {
          result->get();
          for (const auto& table : schema->get_tables()) table_model_add_row(table->get_name(), true);
          for (const auto& view : schema->get_views()) table_model_add_row(view->get_name(), false);
          // Adding the preselected row may already have set COMPLETED, and this test keeps that
          // from being lowered to INITIALIZED.
          if (m_state == PageState::ORIGINAL) m_state = PageState::INITIALIZED;
        } catch (const Glib::Error& error) {
          // The page stays as it was, so that the next showing reads again.
          dialogs::MessageBox::error(*this, error.what(), "");
        }
        // Emitted after a reported read error as well, so listeners cannot take it as a sign that
        // rows were added.
        m_signal_loaded.emit();
      },
      m_wizard.get_cancellable());
}

void TablesPage::table_model_add_row(const std::string& name, bool is_table) {
  // With TABLENAME "orders", the row "orders" starts switched on with its default file, and the
  // others start switched off with an empty file. A TABLENAME that matches no object preselects
  // nothing.
  const bool preset = name == get_option(m_wizard.get_options(), "TABLENAME");
  TableRows::append(*objects, {preset ? "true" : "false", is_table ? _("Table") : _("View"), name,
                               preset ? m_export.default_file(name) : std::string()});
  // The caller's table is chosen already: the user need not switch it on again.
  if (preset) m_state = PageState::COMPLETED;
}

void TablesPage::refresh_row(const model::data::RowModel& row) {
  const int position = objects->index_of(row);
  // Reporting one item removed and one added at the same position makes the view bind that row
  // again, so values changed in code become visible. A row no longer in the list has a negative
  // index and is skipped.
  if (position >= 0) objects->notify_items_changed(static_cast<guint>(position), 1, 1);
}

void TablesPage::selection_changed_handler(model::data::RowModel& row, bool active) {
  // Both fields are changed before refresh_row(), so that the single refresh shows the new state
  // and the new file together. A file typed earlier is lost when the row is toggled.
  TableRows::set_flag(row, STATE, active);
  // Switching on (again) gives the default file; switching off clears it.
  TableRows::set_text(row, FILE, active ? m_export.default_file(TableRows::text(row, NAME)) : std::string());
  if (active) m_state = PageState::COMPLETED;
  refresh_row(row);
}

void TablesPage::column_file_value_changed(model::data::RowModel& row, const std::string& text) {
  // Stored exactly as typed; surrounding blanks are dropped and an empty text is replaced only in
  // completion().
  TableRows::set_text(row, FILE, text);
}

void TablesPage::completion() {
  auto& chosen = m_export.get_objects();
  // Emptied first, because the user may come back and leave the page again, which would otherwise
  // list each object twice.
  chosen.clear();
  std::string list, map;
  for (auto row : objects->get_rows()) {
    if (!TableRows::flag(*row, STATE)) continue;
    const std::string name = TableRows::text(*row, NAME);
    std::string file = TableRows::strip(TableRows::text(*row, FILE));
    // A chosen row whose file cell is blank still gets a path, so no object reaches the run
    // without a file.
    if (file.empty()) file = m_export.default_file(name);
    chosen.push_back({name, file});
    // For "orders" and "items" the texts become "orders,items" and
    // "orders=/tmp/orders.csv;items=/tmp/items.csv". A name containing a separator is ambiguous in
    // them, whereas the object list above keeps every name and file apart.
    list += (list.empty() ? "" : ",") + name;
    map += (map.empty() ? "" : ";") + name + "=" + file;
  }
  auto& options = m_wizard.get_options();
  options["TABLELIST"] = list;
  options["TABLESMAP"] = map;
}

}  // namespace orvandel::interface::storages::export_
