#pragma once

#include <optional>
#include <string>
#include <vector>

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>
#include <gtkmm/treemodel.h>

namespace Gtk {
class CheckButton;
class DropDown;
class Entry;
class SpinButton;
class TreeModel;
}  // namespace Gtk

namespace orvandel::interface::widgets {
class DateTimePicker;
class EntryButtonBox;
class PlainTextView;
}  // namespace orvandel::interface::widgets

namespace orvandel::interface::datagrid {
class CellViewer;
}

namespace orvandel::interface::helpers {

// Editors for one value of a record shown as a form, and lookups in choice models. Builders return
// managed widgets for the caller to put into a container.
class FormHelper {
public:
  FormHelper() = delete;

  static widgets::EntryButtonBox* build_entry_button_editor();
  static Gtk::Entry* build_single_line_editor();
  static widgets::PlainTextView* build_multi_line_editor();
  static Gtk::CheckButton* build_boolean_widget();
  // A drop-down over a list model of Gtk::StringObjects; `selected` picks the first equal item
  // (item 0 when none is equal or none is given).
  static Gtk::DropDown* build_dropdown_widget(const Glib::RefPtr<Gio::ListModel>& model, bool enable_search,
                                              const std::optional<std::string>& selected);
  // What is typed while a searchable drop-down's list is open goes to its search entry, wherever
  // the keyboard is in the list.
  static void type_to_search(Gtk::DropDown& dropdown);
  static Gtk::DropDown* build_dropdown_widget_with_values(const std::vector<std::string>& values, bool enable_search,
                                                          const std::optional<std::string>& selected);
  // Date-time pickers: time of day, date, and date and time (DATETIME and TIMESTAMP alike).
  static widgets::DateTimePicker* build_time_widget();
  static widgets::DateTimePicker* build_date_widget();
  static widgets::DateTimePicker* build_datetime_widget();
  static widgets::DateTimePicker* build_timestamp_widget();
  // A cell viewer panel on its image page, for binary values.
  static datagrid::CellViewer* build_binary_widget();
  // A spin button with the range of the value type; 400 pixels wide when `width` is positive.
  static Gtk::SpinButton* build_numeric_widget(const std::string& type, int width);
  // Range, digits and numeric-only input of a value type ("INT8", "guint", "DOUBLE", "DECIMAL", ...);
  // a type it does not know gets the double range with 3 digits.
  static void setup_spin_button_range(const std::string& column_type, Gtk::SpinButton& spin_button);

  // The index of the first Gtk::StringObject equal to `value` (with `contains`: containing it); -1.
  static int search_list_model_with_value(const Glib::RefPtr<Gio::ListModel>& model, const std::string& value,
                                          bool contains);
  // The first top-level row whose column 0 equals (contains) `value`; an invalid iterator when none.
  static Gtk::TreeModel::iterator search_tree_model_with_value(const Glib::RefPtr<Gtk::TreeModel>& model,
                                                               const std::string& value, bool contains);
};

}  // namespace orvandel::interface::helpers
