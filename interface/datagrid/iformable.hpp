#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class ListBox;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class CellViewer;

// A grid that can show its active row as a record form: one libadwaita row per column, its editor
// chosen by the column's data type (switch, number or text entry, choice list, date and time
// pickers, an image panel for binary columns). make_form builds the rows once; load_form fills
// them without recording an edit; every edit in the form goes to the grid's edit tracking for the
// active row (IStorable::edit, then update or update_direct).
class IFormable {
public:
  // What kind of editor a form row holds.
  enum class Editor { ENTRY, SWITCH, COMBO, PICKER, VIEWER };

  // One form row: its widget, its editor, and the column it edits.
  struct Element {
    Gtk::Widget* row = nullptr;
    Editor editor = Editor::ENTRY;
    int index = 0;
    int type = 0;
    Gtk::Widget* widget = nullptr;  // the switch, the picker or the cell viewer panel
    IFormable* owner = nullptr;
  };

  virtual ~IFormable() = default;

  virtual Gtk::ListBox& get_form() = 0;
  virtual bool get_form_ready() const = 0;
  virtual void set_form_ready(bool ready) = 0;

  // Builds a row for every column of the model, in column order.
  virtual void make_form(const Glib::RefPtr<model::data::TableModel>& model);
  // Shows the row's values in the form; loading never records an edit.
  virtual void load_form(const Glib::RefPtr<model::data::TableModel>& model,
                         const Glib::RefPtr<model::data::RowModel>& row);
  // Removes the rows.
  void reset_form();
  // The form rows, in form order.
  const std::vector<std::unique_ptr<Element>>& get_elements() const { return m_elements; }

  // The text an editor hands over, for the form row of that column.
  void view_entry_changed_handler(Element& element);
  void switch_activated_handler(Element& element);
  void combo_selected_handler(Element& element);
  void picker_changed_handler(Element& element);
  void view_image_changed_handler(Element& element);

private:
  Gtk::Widget* build_widget(Element& element, const std::string& column);

  std::vector<std::unique_ptr<Element>> m_elements;
  // True while load_form fills the editors: their handlers then record nothing.
  bool m_form_loading = false;
};

}  // namespace orvandel::interface::datagrid
