#pragma once

#include <cstddef>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/editablelabel.h>
#include <sigc++/connection.h>

#include "marnel/data/data_type.hpp"
#include "marnel/data/row_model.hpp"

namespace orvandel::interface::datagrid {

// One cell of a grid: an editable label that knows its column, the column's data type and the row it
// shows. Cells are recycled by the column view; a bind only sets the text and one style class.
class GridCell : public Gtk::EditableLabel {
public:
  GridCell(std::size_t index, model::data::DataType type);

  std::size_t get_index() const { return m_index; }
  model::data::DataType get_data_type() const { return m_type; }
  const Glib::RefPtr<model::data::RowModel>& get_row() const { return m_row; }

  // Shows the row's value at the cell's column. Text changes made here are not reported as edits.
  void fill(const Glib::RefPtr<model::data::RowModel>& row);
  void clear_row();

  // The connection of the owner's text-change handler, blocked while the cell is filled.
  sigc::connection& changed_connection() { return m_changed; }

private:
  void set_style(const char* style);

  std::size_t m_index;
  model::data::DataType m_type;
  Glib::RefPtr<model::data::RowModel> m_row;
  std::string m_style;
  sigc::connection m_changed;
};

}  // namespace orvandel::interface::datagrid
