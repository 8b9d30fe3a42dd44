/*
 * Presents a quoted list of column values as a table of text entries and turns the edited rows
 * back into such a list. The text comes from the target's getter and is split into one row per
 * value; an entry then writes its edits straight into its row, so the rows hold the current state
 * while the dialog is open. Saving reads the rows, not the widgets, and hands the formatted text
 * to the target's setter.
 */
#include "interface/datagrid/type_values_dialog.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/entry.h>
#include <gtkmm/listitem.h>

#include "marnel/data/value_string.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::interface::datagrid {

namespace {

std::string strip(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Hangs on a reused entry widget: the row it shows now, and the handler of that row's edits.
struct EntryCell {
  Glib::RefPtr<model::data::RowModel> row;
  sigc::connection changed;
};

}  // namespace

TypeValuesDialog::TypeValuesDialog(TextTarget target, const std::string& title)
    : Glib::ObjectBase("OrvandelTypeValuesDialog"), ColumnsDialog(std::move(target), title) {
  auto value = model::data::ColumnModel::create_full("value", model::data::DataType::STRING);
  value->set_title(std::string(_("Value")));
  m_table->get_columns() = {value};
  finish_loading();
}

std::vector<std::string> TypeValuesDialog::parse_values(const std::string& text) {
  return vossa::supports::database::builder_text::value_list(text);
}

std::string TypeValuesDialog::format_values(const std::vector<std::string>& values) {
  std::string text;
  // The values it's, a blank and b\c give 'it''s', 'b\\c': the blank is skipped before the
  // separator is written, so no stray comma appears.
  for (const auto& raw : values) {
    const std::string value = strip(raw);
    if (value.empty()) continue;
    if (!text.empty()) text += ", ";
    text += '\'';
    for (char c : value) {
      if (c == '\'') text += '\'';
      if (c == '\\') text += '\\';
      text += c;
    }
    text += '\'';
  }
  return text;
}

void TypeValuesDialog::initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
  ColumnsDialog::initialize(connection);
  auto values = parse_values(m_target.get ? m_target.get() : std::string());
  // Gives an empty field an entry to type into; left blank, it drops out again in format_values.
  if (values.empty()) values.emplace_back();
  for (const auto& value : values)
    m_table->append(model::data::RowModel::create_with_values({model::data::ValueString::create(value)}));
  refresh_rows();
}

void TypeValuesDialog::column_setup_handler(std::size_t, model::data::DataType, Gtk::ListItem& item) {
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_valign(Gtk::Align::CENTER);
  entry->set_hexpand(true);
  item.set_child(*entry);
}

void TypeValuesDialog::column_bind_handler(Gtk::ListItem& item) {
  auto row = std::dynamic_pointer_cast<model::data::RowModel>(item.get_item());
  auto* entry = dynamic_cast<Gtk::Entry*>(item.get_child());
  if (!row || !entry) return;
  auto* cell = static_cast<EntryCell*>(entry->get_data("COLUMN.ROW"));
  if (!cell) {
    cell = new EntryCell;
    entry->set_data("COLUMN.ROW", cell, [](void* p) { delete static_cast<EntryCell*>(p); });
  }
  // The entry may still carry the handler of an earlier bind; left connected, it would run on
  // set_text below, and handlers would pile up with each bind.
  cell->changed.disconnect();
  cell->row = row;
  auto value = row->get_value_at(0);
  entry->set_text(value ? value->to_string() : std::string());
  cell->changed = entry->signal_changed().connect(
      [entry, cell] { cell->row->set_value_at(0, model::data::ValueString::create(strip(entry->get_text()))); });
}

void TypeValuesDialog::close_and_save_data() {
  std::vector<std::string> values;
  for (guint i = 0; i < m_table->get_n_rows(); ++i) {
    auto value = m_table->get_row(i)->get_value_at(0);
    // A null value counts as blank and so drops out of the list.
    values.push_back(value ? value->to_string() : std::string());
  }
  if (m_target.set) m_target.set(format_values(values));
  close();
}

}  // namespace orvandel::interface::datagrid
