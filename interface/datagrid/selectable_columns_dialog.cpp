/*
 * Shows a list of names with a check button each and writes the ticked ones back to the target as
 * one text joined by commas. Names come from a list, a table's columns or a query, and all three
 * ways end in load_with_names, which fills the rows and calls finish to tick what the target
 * already holds. The row model keeps the state: binding copies it into a check button, and a click
 * writes it back. Saving therefore reads the rows and not the widgets.
 */
#include "interface/datagrid/selectable_columns_dialog.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>

#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;

namespace {

// Remembers the row and handler of a recycled check button.
struct CheckCell {
  // Holding a reference keeps the row alive while its button can still write to it.
  Glib::RefPtr<model::data::RowModel> row;
  sigc::connection toggled;
};

}  // namespace

// The column order set here is a fixed rule: index 0 is the tick and index 1 the name, and the
// loading, binding and saving code reads the rows by these numbers.
SelectableColumnsDialog::SelectableColumnsDialog(TextTarget target, const std::string& title)
    : Glib::ObjectBase("OrvandelSelectableColumnsDialog"), ColumnsDialog(std::move(target), title) {
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  m_button_append->set_visible(false);
  m_button_remove->set_visible(false);
  auto selection = model::data::ColumnModel::create_full("selection", DataType::BOOLEAN);
  selection->set_title(std::string(_("Selection")));
  auto column = model::data::ColumnModel::create_full("column", DataType::STRING);
  column->set_title(std::string(_("Column")));
  m_table->get_columns() = {selection, column};
}

void SelectableColumnsDialog::load_with_names(const std::vector<std::string>& names) {
  for (const auto& name : names)
    m_table->append(model::data::RowModel::create_with_values(
        {model::data::ValueBoolean::create(false), model::data::ValueString::create(name)}));
  finish();
}

void SelectableColumnsDialog::load_with_table(const model::meta::MetaTable& table) {
  std::vector<std::string> names;
  for (const auto& column : table.get_columns()) names.push_back(column->get_name());
  load_with_names(names);
}

// The answer comes later, so the handler holds its own references to the connection and the
// cancellable. If the query fails, the error is logged and the dialog still finishes with the
// names read so far, often none; done runs in that case too.
void SelectableColumnsDialog::load_with_sql(const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                                            const std::string& sql, unsigned index, std::function<void()> done) {
  g_return_if_fail(connection);
  connection->execute_as_model_async(
      sql,
      [this, closing = m_cancellable, connection, index, done](const auto& result) {
        // This test comes before any use of the dialog, which may be gone by then. The cancellable
        // is captured by itself so that it can be asked without touching the dialog; a cancelled
        // load does not call done.
        if (closing->is_cancelled()) return;
        std::vector<std::string> names;
        try {
          auto rows = connection->execute_as_model_finish(result);
          for (guint i = 0; rows && i < rows->get_n_rows(); ++i) {
            auto text = rows->get_text_at(index, i);
            // A NULL gives an empty name, so each result row still has its row in the list.
            names.push_back(text ? std::string(*text) : std::string());
          }
        } catch (const std::exception& e) {
          g_warning("query data failed: %s.", e.what());
        }
        load_with_names(names);
        if (done) done();
      },
      m_cancellable);
}

// Must run after the rows are added, since the target's text is matched against them. For
// "id,name" the rows called id and name are ticked; a piece is compared exactly, blanks included,
// and one that matches no row is passed over. An empty text skips the loop.
void SelectableColumnsDialog::finish() {
  finish_loading();
  auto columns = get_grid().get_columns();
  if (auto first = std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(0))) {
    first->set_fixed_width(80);
    first->set_resizable(false);
    first->set_expand(false);
  }
  const std::string current = m_target.get ? m_target.get() : std::string();
  for (std::size_t start = 0; !current.empty();) {
    const auto end = current.find(',', start);
    const std::string piece = current.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (guint i = 0; i < m_table->get_n_rows(); ++i) {
      auto row = m_table->get_row(i);
      if (row->get_value_at(1)->to_string() == piece) row->set_value_at(0, model::data::ValueBoolean::create(true));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  refresh_rows();
}

void SelectableColumnsDialog::column_setup_handler(std::size_t index, DataType type, Gtk::ListItem& item) {
  if (type == DataType::BOOLEAN) {
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_halign(Gtk::Align::CENTER);
    check->set_valign(Gtk::Align::CENTER);
    item.set_child(*check);
  } else {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    item.set_child(*label);
  }
  (void)index;
}

// The list reuses its widgets for other rows while scrolling, so this runs many times for one
// button, and the kind of child tells which column is being filled.
void SelectableColumnsDialog::column_bind_handler(Gtk::ListItem& item) {
  auto row = std::dynamic_pointer_cast<model::data::RowModel>(item.get_item());
  if (!row) return;
  if (auto* check = dynamic_cast<Gtk::CheckButton*>(item.get_child())) {
    auto* cell = static_cast<CheckCell*>(check->get_data("COLUMN.ROW"));
    if (!cell) {
      cell = new CheckCell;
      // The cell is owned by the check button: the function given here deletes it when the
      // button's data is released, so it is made once per button and reused.
      check->set_data("COLUMN.ROW", cell, [](void* p) { delete static_cast<CheckCell*>(p); });
    }
    // Disconnect before set_active. Otherwise the handler of the last binding would run for a
    // change the user did not make, and each new binding would add one more handler.
    cell->toggled.disconnect();
    cell->row = row;
    auto value = row->get_value_at(0);
    check->set_active(value && value->to_string() == "true");
    // The handler looks the row up through the cell, so it writes to the row bound at the time of
    // the click.
    cell->toggled = check->signal_toggled().connect(
        [check, cell] { cell->row->set_value_at(0, model::data::ValueBoolean::create(check->get_active())); });
  } else if (auto* label = dynamic_cast<Gtk::Label*>(item.get_child())) {
    auto value = row->get_value_at(1);
    label->set_text(value ? value->to_string() : std::string());
  }
}

// The names are joined in the order of the rows, not in that of the former text: with rows id,
// name and age, a target holding "age,id" is saved as "id,age". With nothing ticked the target
// gets an empty text. The target is set before the dialog closes.
void SelectableColumnsDialog::close_and_save_data() {
  std::string text;
  for (guint i = 0; i < m_table->get_n_rows(); ++i) {
    auto row = m_table->get_row(i);
    if (row->get_value_at(0)->to_string() != "true") continue;
    if (!text.empty()) text += ",";
    text += row->get_value_at(1)->to_string();
  }
  if (m_target.set) m_target.set(text);
  close();
}

}  // namespace orvandel::interface::datagrid
