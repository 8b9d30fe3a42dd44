/*
 * Lets the user choose which columns of an object are exported and under which target names.
 * Picking an object stores the pending edits of the one shown, loads the new one's columns
 * asynchronously and fills the rows from its saved mapping, or with all columns on if it has none.
 * m_changed marks edits not yet stored, m_shown names the object the rows belong to, and
 * m_generation tells the latest request from older ones. initialize supplies the names first;
 * completion stores the last edits and hands the mappings to the export.
 */
#include "interface/storages/Export/columns_page.hpp"

#include <adwaita.h>

#include <algorithm>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::storages::export_ {

using vossa::contracts::data::get_option;
using widgets::ListCells;
using widgets::TableRows;

// Delegates so that the builder exists before the reference members are bound to its widgets.
ColumnsPage::ColumnsPage(ExportAssistant& wizard)
    : ColumnsPage(wizard, helpers::create_builder("/app/gtk/Storages/Export/columns.ui")) {}

ColumnsPage::ColumnsPage(ExportAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      combo_row_tables(helpers::get_c_widget<AdwComboRow>(builder, "combo_row_tables")),
      mapping(helpers::get_widget<Gtk::ColumnView>(builder, "mapping")),
      switch_row_all(helpers::get_widget<Gtk::Switch>(builder, "switch_row_all")),
      m_export(wizard) {
  m_title = _("Mapping columns");
  set_spacing(5);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  columns = TableRows::create({"state", "source", "target"}, {true});
  selection = Gtk::SingleSelection::create(columns);
  mapping.set_model(selection);
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_selection")
      ->set_factory(ListCells::toggle(STATE, [this](model::data::RowModel& row, std::size_t, bool active) {
        selection_changed_handler(row, active);
      }));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_source")->set_factory(ListCells::label(SOURCE));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_target")
      ->set_factory(ListCells::text(TARGET, [this](model::data::RowModel& row, std::size_t, const std::string& text) {
        column_target_value_changed(row, text);
      }));
  connect_swapped(
      combo_row_tables, "notify::selected", [](ColumnsPage* self) { self->table_changed_handler(); }, this);
  switch_row_all.property_active().signal_changed().connect(
      sigc::mem_fun(*this, &ColumnsPage::columns_all_changed_handler));
}

void ColumnsPage::initialize() {
  std::vector<Glib::ustring> names;
  for (const auto& object : m_export.get_objects()) names.emplace_back(object.name);
  m_names = Gtk::StringList::create(names);
  m_state = PageState::COMPLETED;
  // Giving the row its list selects the first name, which shows that object's columns.
  adw_combo_row_set_model(combo_row_tables, G_LIST_MODEL(m_names->gobj()));
  // An empty list may bring no selection change, so the handler is called by hand. It stores
  // pending edits, outdates a running load and stops at the empty name.
  if (names.empty()) table_changed_handler();
}

// Gives an empty string when there is no list or no valid selection, which table_changed_handler
// takes as nothing to load.
std::string ColumnsPage::selected_name() const {
  const guint selected = adw_combo_row_get_selected(combo_row_tables);
  if (!m_names || selected == GTK_INVALID_LIST_POSITION || selected >= m_names->get_n_items()) return {};
  return m_names->get_string(selected);
}

void ColumnsPage::table_changed_handler() {
  // Must come first, while the rows and m_shown still belong to the object being left.
  if (m_changed) {
    save_mapping_change();
    m_changed = false;
  }
  const std::string name = selected_name();
  // Raised even when the name is empty, so that a running load is outdated too. Picking A and then
  // B gives 1 and 2; A's answer carries 1, no longer matches and is dropped.
  const unsigned generation = ++m_generation;
  if (name.empty()) return;
  const auto& options = m_wizard.get_options();
  auto table =
      model::meta::MetaTable::create_with_names(get_option(options, "DATABASE"), get_option(options, "SCHEMA"), name);
  auto connection = m_export.get_connection();
  // The work captures only the connection and the table, both shared, so it does not touch the
  // page or its widgets.
  connection->run_async<bool>(
      [connection, table] {
        connection->adapter()->fill_meta_object(*table, false, true);
        return true;
      },
      [this, table, name, generation](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        // An answer for an object the user has already left is dropped.
        if (generation != m_generation) return;
        // An error of the work surfaces at get. The former rows and m_shown then stay together, so
        // later edits are still stored under the right name.
        try {
          result->get();
          show_columns(name, *table);
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(*this, Glib::ustring::compose(_("load table columns failed: %1"), error.what()),
                                     "");
        }
        // Emitted after success and after a Glib::Error alike, but not for a dropped answer.
        m_signal_loaded.emit();
      },
      m_wizard.get_cancellable());
}

void ColumnsPage::show_columns(const std::string& name, const model::meta::MetaTable& table) {
  // Setting the switch below can call columns_all_changed_handler, which would take the filling
  // for an edit by the user; this flag holds it off.
  m_filling = true;
  columns->clear();
  switch_row_all.set_active(true);
  const std::vector<ExportColumn>* saved = nullptr;
  // An entry without columns counts as none, and the rows then start with all columns on.
  for (const auto& [object, choice] : m_mappings)
    if (object == name && !choice.empty()) saved = &choice;
  for (const auto& column : table.get_columns()) {
    const std::string source = column->get_name();
    bool on = true;
    std::string target = source;
    // A saved mapping holds only the chosen columns, so absence means off. With id=key saved and
    // columns id and name, the rows are true, id, key and false, name, name.
    if (saved) {
      auto found =
          std::find_if(saved->begin(), saved->end(), [&](const ExportColumn& c) { return c.source == source; });
      on = found != saved->end();
      if (on) target = found->target;
    }
    TableRows::append(*columns, {on ? "true" : "false", source, target});
  }
  // Changed together with the rows, not when the selection changes, because save_mapping_change
  // files the rows under this name.
  m_shown = name;
  m_filling = false;
}

void ColumnsPage::columns_all_changed_handler() {
  if (m_filling) return;
  const bool active = switch_row_all.get_active();
  for (auto row : columns->get_rows()) TableRows::set_flag(*row, STATE, active);
  // The flags were set on the rows directly, so the list must be told. Three rows are reported as
  // (0, 3, 3): three replaced by three, which refreshes the cells.
  columns->notify_items_changed(0, columns->get_n_rows(), columns->get_n_rows());
  m_changed = true;
}

void ColumnsPage::selection_changed_handler(model::data::RowModel& row, bool active) {
  TableRows::set_flag(row, STATE, active);
  m_changed = true;
}

void ColumnsPage::column_target_value_changed(model::data::RowModel& row, const std::string& text) {
  TableRows::set_text(row, TARGET, text);
  m_changed = true;
}

void ColumnsPage::save_mapping_change() {
  // Before the first fill there is no object to file the rows under.
  if (m_shown.empty()) return;
  std::vector<ExportColumn> chosen;
  for (auto row : columns->get_rows()) {
    if (!TableRows::flag(*row, STATE)) continue;
    const std::string source = TableRows::text(*row, SOURCE);
    std::string target = TableRows::strip(TableRows::text(*row, TARGET));
    // A blank target falls back to the source name, so a chosen column does not go out without a
    // name.
    chosen.push_back({source, target.empty() ? source : target});
  }
  auto found =
      std::find_if(m_mappings.begin(), m_mappings.end(), [&](const auto& entry) { return entry.first == m_shown; });
  // An existing entry is replaced in place, so each object has one entry and keeps its position.
  if (found != m_mappings.end()) found->second = std::move(chosen);
  else m_mappings.emplace_back(m_shown, std::move(chosen));
}

void ColumnsPage::completion() {
  // The object still on show has had no selection change to store its edits, so they are stored
  // here.
  if (m_changed) {
    save_mapping_change();
    m_changed = false;
  }
  // Entries arise only from edits; an object whose rows were left alone has none here.
  m_export.get_columns() = m_mappings;
  std::string text;
  for (const auto& [object, choice] : m_mappings) {
    if (!text.empty()) text += ";";
    text += object + "#";
    // Two objects give, for example, users#id=key,name=name;orders#id=id. The separators are not
    // escaped within names.
    for (std::size_t i = 0; i < choice.size(); ++i) text += (i ? "," : "") + choice[i].source + "=" + choice[i].target;
  }
  m_wizard.get_options()["COLUMNS"] = text;
}

}  // namespace orvandel::interface::storages::export_
