#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/menumodel.h>
#include <glibmm/refptr.h>
#include <sigc++/signal.h>

#include "interface/datagrid/istorable.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class PopoverMenu;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class DataGridView;
class GridCell;
class GridRows;

// The columns of a DataGridView: made for a model and kept for another one of the same names and
// types, the menu on a cell, which acts on its row and column, and the transposed layout, in which
// the columns become lines (read-only, kept in step with the rows added and deleted).
class GridColumns {
public:
  GridColumns(DataGridView& view, GridRows& rows);
  GridColumns(const GridColumns&) = delete;
  GridColumns& operator=(const GridColumns&) = delete;

  // A question still open about transposing is answered into nothing: the view goes.
  void close() { m_closing->cancel(); }
  // The layout popover's Transpose; until it is made the layout is not transposed.
  void bind_transpose_button(Gtk::ToggleButton& button);
  Gtk::ToggleButton* get_transpose_button() const { return m_btn_layout_transpose; }
  bool get_transposed() const;
  // The layout was turned or turned back: the view shows the rows again.
  sigc::signal<void()>& signal_turned() { return m_signal_turned; }
  // The menu a secondary click on a cell opens.
  void set_cell_menu(const Glib::RefPtr<Gio::MenuModel>& menu);

  // Makes the grid's columns for the shown model unless they are made for its shape already.
  void fit_columns();
  void cell_menu_handler(GridCell* cell, double x, double y);

  static Glib::RefPtr<orvandel::model::data::TableModel> transpose_model(
      const orvandel::model::data::TableModel& origin);
  void transpose(bool on);
  void set_transposed(bool on);
  void maintain_transposed(const Glib::RefPtr<orvandel::model::data::TableModel>& model,
                           const Glib::RefPtr<orvandel::model::data::RowModel>& row, int index, StoreAction action);

private:
  void transpose_toggled();

  DataGridView& m_view;
  GridRows& m_rows;
  Gtk::ToggleButton* m_btn_layout_transpose = nullptr;
  Glib::RefPtr<Gio::MenuModel> m_menu_table;
  // The cell menu, made at the first secondary click; shared with the table's "destroy" handler,
  // which takes it away and may run after this part is gone.
  std::shared_ptr<Gtk::PopoverMenu*> m_pop_menu_table = std::make_shared<Gtk::PopoverMenu*>(nullptr);
  Glib::RefPtr<Gio::Cancellable> m_closing = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_turned;
  // The names and types of the columns the column view was made for.
  std::vector<std::pair<std::string, orvandel::model::data::DataType>> m_grid_shape;
};

}  // namespace orvandel::interface::datagrid
