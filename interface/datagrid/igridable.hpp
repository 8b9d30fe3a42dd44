#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/data_type.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class ColumnView;
class ListItem;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class GridCell;

// A widget that shows the rows of a table model in a column view: one column per model column, an
// estimated width and a sorter fitting the data type, and cells drawn from the row on demand.
// Implementers supply the column view and override the hooks they need.
class IGridable {
public:
  static constexpr const char* null_text = "(Null)";

  virtual ~IGridable() = default;

  virtual Gtk::ColumnView& get_grid() = 0;

  // The column under the pointer.
  virtual void update_column(unsigned index) { (void)index; }
  // Makes the cell widget of a list item.
  virtual void column_setup_handler(std::size_t index, orvandel::model::data::DataType type, Gtk::ListItem& item);
  // Fills the cell with the row of the list item.
  virtual void column_bind_handler(Gtk::ListItem& item);
  virtual void column_unbind_handler(Gtk::ListItem& item);
  // The text of a cell changed (never while it is being filled).
  virtual void editable_changed_handler(GridCell& cell) { (void)cell; }
  // A cell switched into or out of editing.
  virtual void editable_editing_handler(GridCell& cell) { (void)cell; }
  // A text too long for the cell's field was put into it (GridCell::signal_overflow).
  virtual void editable_overflow_handler(GridCell& cell, std::string_view text) {
    (void)cell;
    (void)text;
  }
  // An edit was asked of a cell whose value is too long for its field.
  virtual void editable_too_long_handler(GridCell& cell) { (void)cell; }
  // Ctrl+V (or Shift+Insert) in the field of a cell being edited; true when the owner pastes.
  virtual bool editable_paste_handler(GridCell& cell) {
    (void)cell;
    return false;
  }
  // The pointer entered a cell: it is highlighted and its column reported.
  virtual void editable_enter_handler(GridCell& cell);
  void editable_leave_handler(GridCell& cell);
  // A secondary click on the grid at x, y (the grid's coordinates), on `cell` or outside the cells.
  virtual void cell_menu_handler(GridCell* cell, double x, double y) {
    (void)cell;
    (void)x;
    (void)y;
  }

  // Cells have no event controllers of their own: the grid answers clicks, Enter and Escape, the
  // pointer and text drags for the cell concerned. make_grid attaches them once.
  static void attach_cell_events(IGridable& owner, Gtk::ColumnView& grid);

  // Replaces the columns of the grid by the model's. `widths` holds a fixed width per column, -1 for
  // an estimate; it may be shorter than the column list.
  void make_grid(const orvandel::model::data::TableModel& model, const std::vector<int>& widths = {});

  // The style class of a value of the type, and the text a column of the type is sized by (null
  // when the column takes its natural width).
  static const char* cell_class(orvandel::model::data::DataType type);
  static const char* width_sample(orvandel::model::data::DataType type, std::int64_t data_size);
};

}  // namespace orvandel::interface::datagrid
