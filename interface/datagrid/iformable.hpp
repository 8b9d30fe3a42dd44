#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"

namespace Gtk {
class ListBox;
class ToggleButton;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::datagrid {

class CellViewer;
class MemberList;

// A grid that can show its active row as a record form: one libadwaita row per column, its editor
// chosen by the column's data type (switch, number or text entry, the members of an ENUM or a SET,
// date and time pickers, an image panel for binary columns). make_form builds the rows once;
// load_form fills them without recording an edit; every edit in the form goes to the grid's edit
// tracking for the active row (IStorable::edit, then update, update_value or update_direct).
//
// A column that takes NULL has a "NULL" toggle beside its editor: on, the value is NULL (an empty
// entry is then NULL, not an empty text); typing or picking a value turns it off. An empty number,
// date or time is NULL where the column takes it and refused where not (the row shows "error").
class IFormable {
public:
  // What kind of editor a form row holds: a SET's members are CHOICES.
  enum class Editor { ENTRY, SWITCH, COMBO, CHOICES, PICKER, VIEWER };

  // One form row: its widget, its editor, and the column it edits.
  struct Element {
    Gtk::Widget* row = nullptr;
    Editor editor = Editor::ENTRY;
    int index = 0;
    int type = 0;
    Gtk::Widget* widget = nullptr;  // the switch, the picker, the cell viewer panel or the SET's button
    MemberList* members = nullptr;  // a SET's members
    Gtk::ToggleButton* null_toggle = nullptr;
    IFormable* owner = nullptr;
  };

  virtual ~IFormable() = default;

  virtual Gtk::ListBox& get_form() = 0;
  virtual bool get_form_ready() const = 0;
  virtual void set_form_ready(bool ready) = 0;

  // Builds a row for every column of the model, in column order.
  virtual void make_form(const Glib::RefPtr<orvandel::model::data::TableModel>& model);
  // Shows the row's values in the form; loading never records an edit.
  virtual void load_form(const Glib::RefPtr<orvandel::model::data::TableModel>& model,
                         const Glib::RefPtr<orvandel::model::data::RowModel>& row);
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
  void choices_picked_handler(Element& element, const std::optional<std::string>& value);
  void null_toggled_handler(Element& element);

protected:
  // True while an edit made in the form is recorded: the form needs no reloading for it.
  bool get_form_recording() const { return m_form_recording; }

private:
  Gtk::Widget* build_widget(Element& element, const orvandel::model::data::ColumnModel& column);
  // Shows a value in an element's editor and NULL toggle, recording nothing.
  void show_value(Element& element, const orvandel::model::data::ValuePtr& value);
  // Stores a text (none: NULL) from an element into the active row; false when it is refused.
  bool record(Element& element, const std::optional<std::string>& text);

  std::vector<std::unique_ptr<Element>> m_elements;
  // True while load_form fills the editors: their handlers then record nothing.
  bool m_form_loading = false;
  bool m_form_recording = false;
};

}  // namespace orvandel::interface::datagrid
