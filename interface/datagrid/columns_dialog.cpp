/*
 * Shows the rows of a table model in a modal window where the user can add, remove and reorder
 * them. The button handlers change m_table, and the grid follows through m_collator, which sorts
 * the rows for display, and m_selection, which says what the handlers act on. Nothing here reads
 * m_target or fills m_table: that is for a subclass, which calls finish_loading once its table is
 * set up. The apply button goes through the virtual close_and_save_data, which in this class only
 * closes the window.
 */
#include "interface/datagrid/columns_dialog.hpp"

#include <algorithm>
#include <vector>

#include <gtkmm/bitset.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/editable.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/sortlistmodel.h>

#include "interface/contracts/itext_editable.hpp"
#include "interface/contracts/row_selection.hpp"
#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::datagrid {

// The lambdas hold a reference to the field, so the editable must outlive the target and any
// dialog that keeps it.
TextTarget TextTarget::of(Gtk::Editable& editable) {
  return {[&editable] { return std::string(editable.get_text()); },
          [&editable](const std::string& text) { editable.set_text(text); }};
}

TextTarget TextTarget::of(contracts::ITextEditable& editable) {
  return {[&editable] { return editable.get_text(); },
          [&editable](const std::string& text) { editable.set_text(text); }};
}

// The builder is made here and passed on because the other constructor needs it in its initializer
// list, where the reference m_datagrid is bound.
ColumnsDialog::ColumnsDialog(TextTarget target, const std::string& title)
    : ColumnsDialog(std::move(target), title, helpers::create_builder("/app/gtk/Dialogs/columns.ui")) {}

ColumnsDialog::ColumnsDialog(TextTarget target, const std::string& title, const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelColumnsDialog"),
      m_target(std::move(target)),
      m_table(model::data::TableModel::create()),
      m_datagrid(helpers::get_widget<Gtk::ColumnView>(builder, "datagrid")),
      m_selection(helpers::get_object<Gtk::MultiSelection>(builder, "selection")),
      m_collator(helpers::get_object<Gtk::SortListModel>(builder, "collator")) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(540, 320);
  set_modal(true);
  set_title(title.empty() ? "Columns" : title);
  // With the column view's own sorter, a click on a title changes the order shown and leaves the
  // order of m_table alone.
  m_collator->set_sorter(m_datagrid.get_sorter());
  m_button_append = &helpers::get_widget<Gtk::Button>(builder, "button_append");
  m_button_remove = &helpers::get_widget<Gtk::Button>(builder, "button_remove");
  helpers::get_widget<Gtk::Button>(builder, "button_moveup").signal_clicked().connect([this] {
    button_moveup_clicked_handler();
  });
  helpers::get_widget<Gtk::Button>(builder, "button_movedown").signal_clicked().connect([this] {
    button_movedown_clicked_handler();
  });
  m_button_append->signal_clicked().connect([this] { button_append_clicked_handler(); });
  m_button_remove->signal_clicked().connect([this] { button_remove_clicked_handler(); });
  helpers::get_widget<Gtk::Button>(builder, "button_cancel").signal_clicked().connect([this] { close(); });
  helpers::get_widget<Gtk::Button>(builder, "button_apply").signal_clicked().connect([this] { close_and_save_data(); });
}

void ColumnsDialog::initialize(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
  m_connection = connection;
}

void ColumnsDialog::close_and_save_data() { close(); }

void ColumnsDialog::finish_loading() {
  // The model is taken off while make_grid runs, so no rows are shown until it has finished.
  m_collator->set_model({});
  make_grid(*m_table);
  m_collator->set_model(m_table);
}

void ColumnsDialog::refresh_rows() {
  const guint n = m_table->get_n_rows();
  // The same count as removed and added marks each row as replaced: with 3 rows, 3 go and 3 come
  // at position 0.
  if (n > 0) m_table->notify_items_changed(0, n, n);
}

void ColumnsDialog::button_append_clicked_handler() { m_table->append(m_table->new_row()); }

void ColumnsDialog::button_remove_clicked_handler() {
  // Selected positions count in the sorted order, so each row is looked up for its own index in
  // m_table.
  std::vector<int> indexes;
  const guint n = m_selection->get_n_items();
  for (guint i = 0; i < n; ++i)
    if (m_selection->is_selected(i))
      if (auto row = std::dynamic_pointer_cast<model::data::RowModel>(m_selection->get_object(i)))
        indexes.push_back(m_table->index_of(*row));
  // From the highest index down, because a removal shifts the rows after it: with 1 and 3
  // selected, removing 1 first would leave the other row at 2.
  std::sort(indexes.rbegin(), indexes.rend());
  for (int index : indexes)
    if (index >= 0) m_table->remove(static_cast<guint>(index));
}

void ColumnsDialog::button_moveup_clicked_handler() {
  contracts::detail::move_up(m_selection, [this](guint from, guint to) { move_row(from, to); });
}

void ColumnsDialog::button_movedown_clicked_handler() {
  contracts::detail::move_down(m_selection, [this](guint from, guint to) { move_row(from, to); });
}

void ColumnsDialog::move_row(guint from, guint to) {
  auto row = m_table->get_row(from);
  m_table->remove(from);
  // The index counts after the removal: moving 2 to 1 in A, B, C leaves A, B and then gives A, C,
  // B.
  m_table->insert(row, static_cast<int>(to));
  row->set_version(model::data::ROW_UNCHANGED);
}

}  // namespace orvandel::interface::datagrid
