#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

namespace Gtk {
class ListItem;
class Text;
}  // namespace Gtk

#include "marnel/data/data_type.hpp"
#include "marnel/data/row_model.hpp"

namespace orvandel::interface::datagrid {

// One cell of a grid: a label that knows its column, the column's data type and the row it shows.
// Cells are recycled by the column view; a bind only sets the text and one style class. A page keeps
// hundreds of cells, so a cell has no event controller of its own (the grid answers clicks, keys and
// the pointer for all of them, see IGridable) and makes its text field only while it is edited.
//
// Editing starts on a click, Enter or a typed character; Enter, Tab or leaving the cell keeps the text,
// Escape drops it. A NULL is shown by the label's style and mark, never as text to edit: the field
// of a NULL cell starts empty, with the mark as its placeholder.
class GridCell : public Gtk::Box {
public:
  GridCell(std::size_t index, orvandel::model::data::DataType type);
  ~GridCell() override;

  // The cell that `widget` is or lies in, up to `top` (excluded); null when there is none.
  static GridCell* find(GtkWidget* widget, GtkWidget* top);
  // Every cell inside `top`.
  static void for_each(GtkWidget* top, const std::function<void(GridCell&)>& visit);

  std::size_t get_index() const { return m_index; }
  orvandel::model::data::DataType get_data_type() const { return m_type; }
  const Glib::RefPtr<orvandel::model::data::RowModel>& get_row() const { return m_row; }
  // The position of the cell's row in the grid's model; -1 when it shows none.
  int get_position() const;
  void set_item(Gtk::ListItem* item) { m_item = item; }

  // Shows the row's value at the cell's column. Text changes made here are not reported as edits.
  // While the cell is edited the field keeps what is typed; another row ends the edit first.
  void fill(const Glib::RefPtr<orvandel::model::data::RowModel>& row);
  void clear_row();
  // Whether the cell shows a NULL.
  bool get_null() const { return m_null; }
  // Marks the cell of a row with edits not saved yet ("datagrid-dirty"), as its row's version says,
  // and a cell that refused what was put into it ("datagrid-refused", the reason as its tooltip).
  void show_pending();

  // The shown text; while editing, the text being typed.
  Glib::ustring get_text() const;
  void set_text(const Glib::ustring& text);
  bool get_editing() const { return m_editing; }
  void start_editing();
  // With `commit` the typed text is shown, else the text from before the edit.
  void stop_editing(bool commit);
  // Whether the last edit ended keeping its text (Escape drops it).
  bool get_committed() const { return m_committed; }
  // The text field while the cell is edited, else null.
  Gtk::Text* get_field() { return m_editing ? m_field : nullptr; }

  // Puts the text in place of the field's selection, as the field's own paste does.
  void paste(std::string_view text);

  // The typed text changed.
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }
  // A text went into the field that it cannot hold whole (FIELD_BYTES): the field stays as it was,
  // and the whole text is handed over.
  sigc::signal<void(std::string_view)>& signal_overflow() { return m_signal_overflow; }
  // An edit was asked of a cell whose value is too long for the field: it does not start.
  sigc::signal<void()>& signal_too_long() { return m_signal_too_long; }

  // How many bytes of text the field holds at most: the toolkit's entry buffer cuts a longer text.
  static constexpr std::size_t FIELD_BYTES = 65534;
  // Editing started or stopped.
  sigc::signal<void()>& signal_editing() { return m_signal_editing; }
  // The connection of the owner's text-change handler, blocked while the cell is filled.
  sigc::connection& changed_connection() { return m_changed; }

protected:
  void on_unmap() override;
  bool grab_focus_vfunc() override;
  // The cell is as large as its label, edited or not: the field never widens the column.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void set_style(const char* style);
  // The tooltip of a BIT or geometry cell: the forms it takes typed.
  void show_forms(const orvandel::model::data::ValueObject* value);
  void drop_field();
  void focus_left();
  void inserting(GtkEditable* editable, const char* added, int length, const int* position);
  // Hands over the field's text with `text` in place of its bytes [from, to).
  void overflow(std::string_view having, std::size_t from, std::size_t to, std::string_view text);

  std::size_t m_index;
  orvandel::model::data::DataType m_type;
  Glib::RefPtr<orvandel::model::data::RowModel> m_row;
  // The list item the cell belongs to: it lives as long as the cell.
  Gtk::ListItem* m_item = nullptr;
  std::string m_style;
  sigc::connection m_changed;
  Gtk::Label m_label;
  Gtk::Text* m_field = nullptr;
  bool m_editing = false;
  bool m_committed = false;
  bool m_null = false;
  // The label shows the start of the row's text only.
  bool m_cut = false;
  // Why the cell refused what was put into it, as shown; empty when it did not.
  std::string m_refusal;
  // Unbound while edited: the row stays until the edit ends, which a bind of the same row continues.
  bool m_unbound = false;
  // Pending: dropping a field no longer used, committing once focus has left the cell.
  sigc::connection m_drop;
  sigc::connection m_leave;
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void()> m_signal_editing;
  sigc::signal<void(std::string_view)> m_signal_overflow;
  sigc::signal<void()> m_signal_too_long;
};

}  // namespace orvandel::interface::datagrid
