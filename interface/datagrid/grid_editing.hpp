#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <glibmm/ustring.h>
#include <sigc++/connection.h>

#include "interface/datagrid/istorable.hpp"
#include "marnel/data/value_object.hpp"

typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class Box;
class Label;
class Popover;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class DataGridView;
class GridCell;
class GridRows;

// The cell edits of a DataGridView: one cell at a time, with what it started from (Escape, a value
// the column refuses or no change take it back), the checks that keep a read-only cell closed, the
// member list of an ENUM or SET cell, and the bar under the rows that says why an edit was refused.
class GridEditing {
public:
  GridEditing(DataGridView& view, GridRows& rows);
  ~GridEditing();
  GridEditing(const GridEditing&) = delete;
  GridEditing& operator=(const GridEditing&) = delete;

  // Lets go of the cell being edited and its member list: the view goes.
  void close();

  // The notice bar goes right after `widget` in its box, when it is first shown.
  void place_notice_after(Gtk::Widget& widget) { m_notice_after = &widget; }

  // The cell being edited, if any.
  GridCell* editing_cell() const;
  // Ends the edit going on, keeping what was typed.
  void commit_edit();

  void editable_editing_handler(GridCell& cell);
  void editable_changed_handler(GridCell& cell);
  void editable_overflow_handler(GridCell& cell, std::string_view text);
  void editable_too_long_handler(GridCell& cell);

  bool is_generated_column(std::size_t index) const;
  void update_cell_value(const std::optional<std::string>& new_value);
  orvandel::model::data::ValuePtr query_cell_value() const;

  Glib::ustring get_read_only_notice() const;
  void show_notice(const std::string& text);

private:
  void set_editing_cell(GridCell* cell);
  void open_choices(GridCell& cell);
  void close_choices();

  DataGridView& m_view;
  GridRows& m_rows;
  // The cell being edited (a weak pointer to its widget), with its value from before.
  GtkWidget* m_editing_cell = nullptr;
  std::optional<IStorable::CellEdit> m_cell_edit;
  // The bar under the rows that says why an edit was refused, made when it first has something to say.
  Gtk::Box* m_notice = nullptr;
  Gtk::Widget* m_notice_after = nullptr;
  Gtk::Label* m_label_notice = nullptr;
  // The members offered while an ENUM or SET cell is edited.
  Gtk::Popover* m_choices = nullptr;
  sigc::connection m_choices_follow;
  // A SET's members were ticked in the open list: the edit keeps them however it ends.
  bool m_choices_picked = false;
};

}  // namespace orvandel::interface::datagrid
