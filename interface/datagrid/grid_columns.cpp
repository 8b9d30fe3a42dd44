#include "interface/datagrid/grid_columns.hpp"

#include <cstddef>

#include <glibmm/i18n.h>
#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/togglebutton.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/grid_rows.hpp"
#include "interface/dialogs/message_box.hpp"
#include "marnel/data/value_string.hpp"

namespace orvandel::interface::datagrid {

using model::data::RowModel;
using model::data::TableModel;

namespace {
// Each row becomes a column of the transposed layout: past this many it takes long to build and is
// of little use, so the user is asked first.
constexpr guint transpose_question_rows = 2000;
constexpr const char* transpose_agreed = "orvandel-transpose-agreed";
}  // namespace

GridColumns::GridColumns(DataGridView& view, GridRows& rows) : m_view(view), m_rows(rows) {}

void GridColumns::bind_transpose_button(Gtk::ToggleButton& button) {
  m_btn_layout_transpose = &button;
  button.signal_toggled().connect([this] { transpose_toggled(); });
}

bool GridColumns::get_transposed() const { return m_btn_layout_transpose && m_btn_layout_transpose->get_active(); }

void GridColumns::set_cell_menu(const Glib::RefPtr<Gio::MenuModel>& menu) {
  m_menu_table = menu;
  if (*m_pop_menu_table) (*m_pop_menu_table)->set_menu_model(menu);
}

void GridColumns::fit_columns() {
  // Rows of the same columns (another page, the same query again) keep the columns as they are.
  std::vector<std::pair<std::string, model::data::DataType>> shape;
  const auto& shown = m_rows.shown();
  if (shown)
    for (const auto& column : shown->get_columns()) shape.emplace_back(column->get_name(), column->get_data_type());
  if (shape != m_grid_shape || !shown) {
    m_rows.empty_table();
    if (shown) m_view.make_grid(*shown);
    m_grid_shape = std::move(shape);
  }
}

void GridColumns::cell_menu_handler(GridCell* cell, double x, double y) {
  // The menu acts on the cell under the pointer: its row is selected unless it already is, and its
  // column is the active one.
  if (cell) {
    const int position = cell->get_position();
    if (position >= 0 && !m_rows.selection().is_selected(static_cast<guint>(position)))
      m_rows.selection().select_item(static_cast<guint>(position), true);
    m_view.update_column(static_cast<unsigned>(cell->get_index()));
  }
  if (!m_menu_table) return;
  // Made at the first right click: a popover builds a widget for every entry of its menu at once,
  // which most grids (a worksheet holds many) would carry unused.
  if (!*m_pop_menu_table) {
    auto* menu = Gtk::make_managed<Gtk::PopoverMenu>(m_menu_table);
    *m_pop_menu_table = menu;
    menu->set_has_arrow(false);
    menu->set_parent(m_view.get_grid());
    // The column view keeps no popover of its own: take it away before the view goes.
    // A popover still open when its page goes would stay with its surface.
    // The table goes after the view's parts, while the view is taken apart: the handler holds the
    // menu, not this part.
    m_view.get_grid().signal_destroy().connect([slot = m_pop_menu_table] {
      if (auto* menu = std::exchange(*slot, nullptr)) {
        menu->popdown();
        menu->unparent();
      }
    });
  }
  Gdk::Rectangle rect(static_cast<int>(x), static_cast<int>(y), 0, 0);
  (*m_pop_menu_table)->set_pointing_to(rect);
  (*m_pop_menu_table)->popup();
}

Glib::RefPtr<TableModel> GridColumns::transpose_model(const TableModel& origin) {
  auto model = origin.get_statements().empty() ? TableModel::create_with_names(origin.get_schema(), origin.get_entity())
                                               : TableModel::create_with_sql(origin.get_statements());
  const guint n = origin.get_n_rows();
  auto& columns = model->get_columns();
  columns.push_back(model::data::ColumnModel::create_full("", model::data::DataType::STRING));
  for (guint k = 0; k < n; ++k)
    columns.push_back(model::data::ColumnModel::create_full(std::to_string(k + 1), model::data::DataType::STRING));
  std::vector<Glib::RefPtr<RowModel>> origin_rows;
  origin_rows.reserve(n);
  for (guint k = 0; k < n; ++k) origin_rows.push_back(origin.get_row(k));
  for (std::size_t j = 0; j < origin.get_n_columns(); ++j) {
    std::vector<model::data::ValuePtr> values;
    values.reserve(n + 1);
    values.push_back(model::data::ValueString::create(origin.get_columns()[j]->get_name()));
    for (auto& row : origin_rows) values.push_back(row->get_value_at(j));
    auto row = RowModel::create_with_values(std::move(values));
    model->append(row);
    row->set_version(model::data::ROW_UNCHANGED);
  }
  return model;
}

void GridColumns::transpose(bool on) {
  if (on) {
    if (!m_rows.shown()) return;
    m_rows.show_turned(m_rows.beside() ? m_rows.beside() : transpose_model(*m_rows.shown()));
  } else {
    if (!m_rows.beside()) return;
    m_rows.swap();
  }
}

void GridColumns::set_transposed(bool on) {
  if (m_btn_layout_transpose) m_btn_layout_transpose->set_active(on);
}

void GridColumns::transpose_toggled() {
  const bool on = get_transposed();
  auto* button = G_OBJECT(m_btn_layout_transpose->gobj());
  const auto& shown = m_rows.shown();
  if (on && !m_rows.beside() && shown && shown->get_n_rows() > transpose_question_rows &&
      !g_object_get_data(button, transpose_agreed)) {
    const guint rows = shown->get_n_rows();
    // Off until the answer; turning it off again here only redraws the same rows.
    m_btn_layout_transpose->set_active(false);
    dialogs::MessageBox::ask_yes_no_async(
        m_view, Glib::ustring::compose(_("Transpose %1 rows?"), rows),
        _("Each row becomes a column: so many take long to show and are hard to read."), false, "", "",
        [this, closing = m_closing, button](const dialogs::MessageBox::AnswerResult& result) {
          if (closing->is_cancelled()) return;
          std::string answer;
          try {
            answer = dialogs::MessageBox::ask_yes_no_finish(result);
          } catch (const std::exception&) {
          }
          if (answer != "yes") return;
          g_object_set_data(button, transpose_agreed, GINT_TO_POINTER(1));
          m_btn_layout_transpose->set_active(true);
          g_object_set_data(button, transpose_agreed, nullptr);
        });
    return;
  }
  transpose(on);
  m_signal_turned.emit();
}

void GridColumns::maintain_transposed(const Glib::RefPtr<TableModel>& model, const Glib::RefPtr<RowModel>& row,
                                      int index, StoreAction action) {
  if (!m_rows.beside() || !m_rows.shown()) return;
  auto& columns = m_rows.shown()->get_columns();
  auto renumber = [&](std::size_t from) {
    for (std::size_t c = from; c < columns.size(); ++c) columns[c]->set_name(std::to_string(c));
  };
  const guint n = m_rows.shown()->get_n_rows();
  switch (action) {
    case StoreAction::SELECT:
      if (model) m_rows.replace_shown(transpose_model(*model));
      break;
    case StoreAction::DELETE: {
      const std::size_t at = static_cast<std::size_t>(index) + 1;
      if (index < 0 || at >= columns.size()) break;
      columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(at));
      renumber(at);
      for (guint j = 0; j < n; ++j) {
        auto& values = m_rows.shown()->get_row(j)->get_values();
        if (at < values.size()) values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
      }
      break;
    }
    case StoreAction::INSERT:
    case StoreAction::APPEND: {
      if (!row) break;
      const bool append =
          action == StoreAction::APPEND || index < 0 || static_cast<std::size_t>(index) + 1 >= columns.size();
      columns.push_back(
          model::data::ColumnModel::create_full(std::to_string(columns.size()), model::data::DataType::STRING));
      const std::size_t at = append ? columns.size() - 1 : static_cast<std::size_t>(index) + 1;
      renumber(at);
      for (guint j = 0; j < n; ++j) {
        auto& values = m_rows.shown()->get_row(j)->get_values();
        auto value = row->get_value_at(j);
        if (append || at >= values.size()) values.push_back(value);
        else values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), value);
      }
      break;
    }
    case StoreAction::UPDATE: break;
  }
}

}  // namespace orvandel::interface::datagrid
