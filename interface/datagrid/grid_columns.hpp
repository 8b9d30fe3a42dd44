#pragma once

#include <string>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>

#include "interface/datagrid/istorable.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace orvandel::interface::datagrid {

class DataGridView;
class GridCell;

// The columns of a DataGridView: made for a model and kept for another one of the same names and
// types, the menu on a cell, which acts on its row and column, and the transposed layout, in which
// the columns become lines (read-only, kept in step with the rows added and deleted).
class GridColumns {
public:
  explicit GridColumns(DataGridView& view);
  GridColumns(const GridColumns&) = delete;
  GridColumns& operator=(const GridColumns&) = delete;

  // Makes the grid's columns for the shown model unless they are made for its shape already.
  void fit_columns();
  void cell_menu_handler(GridCell* cell, double x, double y);

  static Glib::RefPtr<orvandel::model::data::TableModel> transpose_model(
      const orvandel::model::data::TableModel& origin);
  void transpose(bool on);
  void set_transposed(bool on);
  void transpose_toggled();
  void maintain_transposed(const Glib::RefPtr<orvandel::model::data::TableModel>& model,
                           const Glib::RefPtr<orvandel::model::data::RowModel>& row, int index, StoreAction action);

private:
  DataGridView& m_view;
  // The names and types of the columns the column view was made for.
  std::vector<std::pair<std::string, orvandel::model::data::DataType>> m_grid_shape;
};

}  // namespace orvandel::interface::datagrid
