/*
 * Connects the "datagrid" action names to the data grid of one page. The constructor registers the
 * names; on activation most go through run, which finds the grid and passes the name to act, where
 * a chain of comparisons picks the grid method. act is given its grid and page as arguments and
 * uses no member, so it does not depend on which page the group was made for. Cell value actions
 * skip run and call their own handlers with the grid.
 */
#include "interface/actions/data_grid_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/bitset.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/window.h>

#include "interface/actions/cell_value_actions.hpp"
#include "interface/contracts/ide/idata_sheet.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/row_selection.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/goto_cell_dialog.hpp"
#include "interface/helpers/owned_window.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::actions {

using datagrid::CodeLanguage;
using datagrid::DataAction;
using datagrid::DataGridView;

namespace {

// Each name here needs a branch of the same name in act. Without one, act returns false, which run
// ignores, and the command would do nothing.
const char* const row_actions[] = {
    "insert_row",         "clone_row",       "delete_rows",     "copy_rows",       "paste_rows",
    "select_all",         "select_inverse",  "goto_cell",       "refresh",         "copy_column_short",
    "copy_column_full",   "copy_sql_insert", "copy_sql_update", "copy_sql_delete", "copy_tsv_column",
    "copy_tsv_data",      "copy_tsv_all",    "copy_csv_column", "copy_csv_data",   "copy_csv_all",
    "copy_as_javascript", "copy_as_lua",     "copy_as_php",     "copy_as_python",  "copy_as_ruby"};

}  // namespace

DataGridActions::DataGridActions(contracts::ide::IDataSheet* sheet, contracts::ide::IWorksheet* page)
    : m_sheet(sheet), m_page(page) {
  m_per_page = true;
  m_name = "datagrid";
  m_title = _("Datagrid widget");
  m_description = _("Datagrid widget actions");
  // Capturing the bare pointer is enough, because it points to a string literal from the static
  // table above.
  for (const char* name : row_actions) add(name, [this, name] { run(name); });
  add("copy_as_table", [this] { action_copy_as_table(); });
  // The handler is copied into the lambda, so it outlives this loop. It receives whatever grid()
  // returns at that moment, which is null when there is no sheet.
  for (auto& [name, handler] : CellValueActions::entries()) add(name, [this, handler] { handler(grid()); });
  for (auto& [name, handler] : CellValueActions::cipher_entries())
    add_with_parameter(name, "s", [this, handler](const Glib::VariantBase& parameter) {
      handler(grid(), Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
    });
}

// Asked anew for each command rather than stored, so a sheet that shows another grid later is
// followed.
datagrid::DataGridView* DataGridActions::grid() const { return m_sheet ? m_sheet->get_datagrid() : nullptr; }

void DataGridActions::run(const std::string& action) {
  // Paste and the selection commands end quietly where there is no grid.
  const bool quiet = action == "paste_rows" || action == "select_all" || action == "select_inverse";
  auto* shown = grid();
  if (!shown) {
    if (!quiet) g_warning("datagrid.%s: the page shows no data grid", action.c_str());
    return;
  }
  act(action, *shown, m_page);
}

// Where a new or cloned record goes. In a transposed grid it follows the active column, less one:
// column 3 gives 2, and columns 1 and 0 both give 0. Otherwise it is the topmost selected row, so
// rows 4 and 7 give 4.
int DataGridActions::insert_position(DataGridView& grid) {
  if (grid.get_transposed()) return grid.get_column_active() > 0 ? grid.get_column_active() - 1 : 0;
  auto selection = grid.get_selection()->get_selection();
  // Has to be tested first, since the minimum of an empty bitset is the largest unsigned number
  // and not a row. -1 tells the grid that there is no position.
  if (selection->is_empty()) return -1;
  return static_cast<int>(selection->get_minimum());
}

void DataGridActions::select_inverse(DataGridView& grid) { contracts::detail::select_inverse(grid.get_selection()); }

// The result says whether the name is known, not whether the command succeeded.
bool DataGridActions::act(const std::string& action, DataGridView& grid, contracts::ide::IWorksheet* sheet) {
  if (action == "insert_row") {
    grid.row_new_and_insert(insert_position(grid));
  } else if (action == "clone_row") {
    grid.row_new_and_clone(insert_position(grid));
  } else if (action == "delete_rows") {
    grid.rows_delete();
  } else if (action == "copy_rows" || action == "copy_tsv_data") {
    // Two names for one result: the data rows separated by tabs, without the column names.
    grid.rows_copy_as_dsv("\t", DataAction::DATA_ONLY);
  } else if (action == "paste_rows") {
    grid.rows_new_and_paste();
  } else if (action == "select_all") {
    grid.get_selection()->select_all();
  } else if (action == "select_inverse") {
    select_inverse(grid);
  } else if (action == "goto_cell") {
    helpers::present_owned(new datagrid::GotoCellDialog(grid, _("Go to cell")),
                           dynamic_cast<Gtk::Window*>(grid.get_root()));
  } else if (action == "refresh") {
    grid.page_refresh();
  } else if (action == "copy_column_short" || action == "copy_column_full") {
    grid.columns_copy_name(action == "copy_column_full");
  } else if (action == "copy_sql_insert" || action == "copy_sql_update" || action == "copy_sql_delete") {
    auto connection = sheet ? sheet->get_connection() : nullptr;
    // A null page and a page without a connection both end here with a logged critical message.
    // The name was recognised, so the answer is still true.
    g_return_val_if_fail(connection, true);
    auto builder = connection->builder();
    g_return_val_if_fail(builder, true);
    // sheet cannot be null from here on, because the connection came from it. An empty schema is
    // replaced by the database, which is the same thing on MySQL.
    const std::string schema = sheet->get_schema().empty() ? sheet->get_database() : sheet->get_schema();
    if (action == "copy_sql_insert") grid.rows_copy_as_sql_insert(*builder, schema, sheet->get_object());
    else if (action == "copy_sql_update") grid.rows_copy_as_sql_update(*builder, schema, sheet->get_object());
    else grid.rows_copy_as_sql_delete(*builder, schema, sheet->get_object());
  } else if (action == "copy_tsv_column" || action == "copy_tsv_all" || action == "copy_csv_column" ||
             action == "copy_csv_data" || action == "copy_csv_all") {
    // Both choices are read from the name. In "copy_csv_all" the three characters from index 5 are
    // "csv", which gives a comma, and the ending "all" gives column names with data.
    // "copy_tsv_data" never gets here, as an earlier branch takes it.
    const std::string delimiter = action.compare(5, 3, "tsv") == 0 ? "\t" : ",";
    const auto kind = action.ends_with("column") ? DataAction::COLUMN_ONLY
                      : action.ends_with("all")  ? DataAction::COLUMN_DATA
                                                 : DataAction::DATA_ONLY;
    grid.rows_copy_as_dsv(delimiter, kind);
  } else if (action == "copy_as_javascript") {
    grid.rows_copy_as_code(CodeLanguage::JAVASCRIPT);
  } else if (action == "copy_as_lua") {
    grid.rows_copy_as_code(CodeLanguage::LUA);
  } else if (action == "copy_as_php") {
    grid.rows_copy_as_code(CodeLanguage::PHP);
  } else if (action == "copy_as_python") {
    grid.rows_copy_as_code(CodeLanguage::PYTHON);
  } else if (action == "copy_as_ruby") {
    grid.rows_copy_as_code(CodeLanguage::RUBY);
  } else {
    return false;
  }
  return true;
}

void DataGridActions::action_copy_as_table() {
  // Copying the grid as a text table is not built yet; the name is kept for the accelerator file.
}

}  // namespace orvandel::interface::actions
