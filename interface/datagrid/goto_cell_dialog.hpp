#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class Builder;
class Entry;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class DataGridView;

// Asks for a cell of a grid as "row[:column]" (1-based) and moves the grid's cursor there. The
// placeholder shows the largest position of the model on show.
class GotoCellDialog : public helpers::AdwWindowBase {
public:
  GotoCellDialog(DataGridView& grid, const std::string& title);

  Gtk::Entry& get_entry() { return m_goto_cell; }
  // Go: an empty text leaves the dialog open; a position the grid takes closes it.
  void button_apply_clicked_handler();

private:
  GotoCellDialog(DataGridView& grid, const std::string& title, const Glib::RefPtr<Gtk::Builder>& builder);

  Gtk::Entry& m_goto_cell;
  DataGridView& m_grid;
};

}  // namespace orvandel::interface::datagrid
