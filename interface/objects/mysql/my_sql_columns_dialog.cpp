/*
 * Turns the text of an index field into grid rows and back again. load_table splits the text into
 * key parts and appends a row for each part that has a name. The cell handlers tie a spin button
 * or drop-down to the row it currently shows, so an edit goes straight into the row model. On
 * saving, the rows are joined into one text again and handed to the target. The name and order
 * lists are shared by the drop-downs of all rows.
 */
#include "interface/objects/mysql/my_sql_columns_dialog.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/listitem.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stringobject.h>

#include "interface/objects/mysql/key_part.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/data/value_integer.hpp"
#include "marnel/data/value_string.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"

namespace orvandel::interface::objects::mysql {

using model::data::DataType;
using model::data::RowModel;

namespace {

// Setup knows the grid column but bind gets only the list item, so the column index travels on the
// child widget under this key.
constexpr const char* INDEX = "COLUMN.INDEX";

// The row and handler of a recycled cell.
struct Cell {
  // Replaced at each bind. The change handlers reach the row through the cell, so they write to
  // the row shown now.
  Glib::RefPtr<RowModel> row;
  sigc::connection changed;
};

// The cell is made on first use and belongs to the widget, which deletes it along with its data.
// Its address stays the same across rebinding, so handlers may hold it by reference.
Cell& cell_of(Gtk::Widget& widget) {
  auto* cell = static_cast<Cell*>(widget.get_data("COLUMN.ROW"));
  if (!cell) {
    cell = new Cell;
    widget.set_data("COLUMN.ROW", cell, [](void* p) { delete static_cast<Cell*>(p); });
  }
  return *cell;
}

// A missing value reads as empty text, which the callers take as no name, length 0 or no order.
std::string text_at(const RowModel& row, std::size_t index) {
  auto value = row.get_value_at(index);
  return value ? value->to_string() : std::string();
}

}  // namespace

MySQLColumnsDialog::MySQLColumnsDialog(datagrid::TextTarget target, const std::string& title)
    : Glib::ObjectBase("OrvandelMySQLColumnsDialog"), datagrid::ColumnsDialog(std::move(target), title) {
  auto name = model::data::ColumnModel::create_full("name", DataType::STRING);
  name->set_title(std::string(_("Name")));
  auto length = model::data::ColumnModel::create_full("length", DataType::BIGINT);
  length->set_title(std::string(_("Length")));
  auto order = model::data::ColumnModel::create_full("order", DataType::STRING);
  order->set_title(std::string(_("Order")));
  // This order fixes the indexes 0, 1 and 2 that the cell handlers, load_table and text() use as
  // plain numbers.
  m_table->get_columns() = {name, length, order};
  finish_loading();
}

void MySQLColumnsDialog::initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
  datagrid::ColumnsDialog::initialize(connection);
  // The splice replaces the whole list, so a second call adds no duplicates. The empty first entry
  // stands for a part without an order.
  m_orders->splice(0, m_orders->get_n_items(), {"", "ASC", "DESC"});
}

void MySQLColumnsDialog::load_table(const model::meta::MetaTable& table) {
  for (const auto& column : table.get_columns()) m_names->append(column->get_name());
  // "id(10) DESC, name" gives the rows (id, 10, DESC) and (name, 0, empty). A target without a
  // getter counts as an empty field.
  for (const auto& item : KeyPart::split(m_target.get ? m_target.get() : std::string())) {
    const KeyPart part = KeyPart::parse(item);
    if (!part.name.empty())
      m_table->append(RowModel::create_with_values({model::data::ValueString::create(part.name),
                                                    model::data::ValueInteger::create(part.length),
                                                    model::data::ValueString::create(part.order)}));
  }
  // An empty field still gets one blank row to fill in. Left blank it does no harm, since text()
  // skips rows without a name.
  if (m_table->get_n_rows() == 0)
    m_table->append(
        RowModel::create_with_values({model::data::ValueString::create(""), model::data::ValueInteger::create(0),
                                      model::data::ValueString::create("")}));
  refresh_rows();
}

void MySQLColumnsDialog::column_setup_handler(std::size_t index, DataType, Gtk::ListItem& item) {
  Gtk::Widget* child = nullptr;
  if (index == 1) {
    // The range starts at 0, which means the whole column is indexed and no length is written.
    auto* spin = Gtk::make_managed<Gtk::SpinButton>(Gtk::Adjustment::create(0, 0, MAX_PREFIX, 1, 5, 0), 10, 0);
    child = spin;
  } else {
    auto* drop = Gtk::make_managed<Gtk::DropDown>(index == 0 ? m_names : m_orders);
    // The search box matches against what this expression yields, so the drop-down needs it to
    // search the column names.
    drop->set_expression(Gtk::PropertyExpression<Glib::ustring>::create(Gtk::StringObject::get_type(), "string"));
    drop->set_enable_search(index == 0);
    child = drop;
  }
  child->set_valign(Gtk::Align::CENTER);
  child->set_data(INDEX, GUINT_TO_POINTER(index));
  item.set_child(*child);
}

void MySQLColumnsDialog::column_bind_handler(Gtk::ListItem& item) {
  auto row = std::dynamic_pointer_cast<RowModel>(item.get_item());
  auto* child = item.get_child();
  if (!row || !child) return;
  const auto index = GPOINTER_TO_UINT(child->get_data(INDEX));
  auto& cell = cell_of(*child);
  // Recycled widgets are bound again and again. Without this, handlers would pile up and setting
  // the value below would already write to the new row.
  cell.changed.disconnect();
  cell.row = row;
  if (auto* spin = dynamic_cast<Gtk::SpinButton*>(child)) {
    // Set before the handler is connected, so showing a row does not change it. A length of 5000
    // shows as 3072, but the row keeps 5000 until the user edits it.
    spin->set_value(static_cast<double>(g_ascii_strtoll(text_at(*row, 1).c_str(), nullptr, 10)));
    cell.changed = spin->signal_value_changed().connect(
        [spin, &cell] { cell.row->set_value_at(1, model::data::ValueInteger::create(spin->get_value_as_int())); });
  } else if (auto* drop = dynamic_cast<Gtk::DropDown*>(child)) {
    auto list = index == 0 ? m_names : m_orders;
    // Also set ahead of connecting, so a name missing from the list stays in the row until another
    // one is picked.
    drop->set_selected(MetaCells::position_of(list, text_at(*row, index)));
    cell.changed = drop->property_selected().signal_changed().connect([drop, list, index, &cell] {
      cell.row->set_value_at(index,
                             model::data::ValueString::create(MetaCells::selected_text(list, drop->get_selected())));
    });
  }
}

// The rows (id, 10, DESC), a blank one and (name, 0, empty) give "id(10) DESC, name". The comma
// goes in front of each later item, so skipped rows leave no stray separator.
std::string MySQLColumnsDialog::text() const {
  std::string text;
  for (guint i = 0; i < m_table->get_n_rows(); ++i) {
    auto row = m_table->get_row(i);
    KeyPart part{text_at(*row, 0), g_ascii_strtoll(text_at(*row, 1).c_str(), nullptr, 10), text_at(*row, 2)};
    const std::string item = part.to_text();
    if (item.empty()) continue;
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

// The text is taken before the dialog closes. Without a setter the dialog just closes and the
// edits are dropped.
void MySQLColumnsDialog::close_and_save_data() {
  if (m_target.set) m_target.set(text());
  close();
}

}  // namespace orvandel::interface::objects::mysql
