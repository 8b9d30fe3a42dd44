/*
 * Makes GTK widgets for editing a single value and finds items in list and tree models by their
 * text. The fixed-size editors go through one layout helper that puts them at the start edge,
 * while the multi-line view and the binary panel stretch across the width. Numeric input takes its
 * limits from a static table keyed by type name. Drop-downs turn the wanted text into an index
 * with the list search further down and fall back to the first item. Nothing is remembered between
 * calls.
 */
#include "interface/helpers/form_helper.hpp"

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/treemodel.h>

#include "interface/datagrid/cell_viewer.hpp"
#include "interface/widgets/date_time_picker.hpp"
#include "interface/widgets/entry_button_box.hpp"
#include "interface/widgets/plain_text_view.hpp"

namespace orvandel::interface::helpers {

namespace {

// One row of limits shared by several type names. The two flags only switch a setting on; a false
// flag leaves the spin button as it was.
struct Range {
  std::initializer_list<const char*> names;
  double lower;
  double upper;
  bool decimals;  // 3 digits
  bool numeric;   // numeric-only input
};

// Names are compared exactly, with case, and the first matching row wins, so a name belongs in one
// row only. Integer rows rely on the button already showing 0 digits, as build_numeric_widget
// creates it.
const Range RANGES[] = {
    {{"gchar", "INT8"}, -128, 127, false, false},
    {{"INT16", "GdaShort"}, -32768, 32767, false, false},
    {{"gint", "INT32", "glong"}, -2147483648.0, 2147483647.0, false, false},
    {{"gint64", "INT64"}, -9223372036854775808.0, 9223372036854775807.0, false, false},
    {{"guchar", "UINT8"}, 0, 255, false, false},
    {{"UINT16", "GdaUShort"}, 0, 65535, false, false},
    {{"guint", "UINT32", "gulong"}, 0, 4294967295.0, false, false},
    {{"guint64", "UINT64"}, 0, 18446744073709551615.0, false, false},
    {{"gfloat", "FLOAT"}, -FLT_MAX, FLT_MAX, true, false},
    {{"gdouble", "DOUBLE"}, -DBL_MAX, DBL_MAX, true, false},
    {{"DECIMAL", "GdaNumeric"}, -FLT_MAX, FLT_MAX, true, true},
};

// With `width` the widget asks for at least 400 pixels; -1 leaves the height to the widget itself.
// Without expansion and with START it keeps that size instead of filling its cell.
template <class W> void place(W& widget, bool width) {
  widget.set_hexpand(false);
  widget.set_halign(Gtk::Align::START);
  widget.set_valign(Gtk::Align::CENTER);
  if (width) widget.set_size_request(400, -1);
}

void select_value(Gtk::DropDown& dropdown, const Glib::RefPtr<Gio::ListModel>& model,
                  const std::optional<std::string>& selected) {
  // The search gives -1 when no item is equal, which must not reach the unsigned set_selected:
  // cast to guint it would be GTK's "nothing selected" position.
  int index = selected ? FormHelper::search_list_model_with_value(model, *selected, false) : 0;
  dropdown.set_selected(index < 0 ? 0 : static_cast<guint>(index));
}

widgets::DateTimePicker* picker(widgets::DateTimePickerMode mode) {
  auto* widget = Gtk::make_managed<widgets::DateTimePicker>(mode);
  place(*widget, false);
  return widget;
}

}  // namespace

widgets::EntryButtonBox* FormHelper::build_entry_button_editor() {
  auto* box = Gtk::make_managed<widgets::EntryButtonBox>();
  box->set_editable(true);
  place(*box, true);
  return box;
}

widgets::PlainTextView* FormHelper::build_multi_line_editor() {
  auto* view = Gtk::make_managed<widgets::PlainTextView>();
  view->set_hexpand(true);
  view->set_halign(Gtk::Align::FILL);
  view->set_valign(Gtk::Align::CENTER);
  view->set_size_request(-1, 90);
  return view;
}

widgets::DateTimePicker* FormHelper::build_time_widget() { return picker(widgets::DateTimePickerMode::TIME); }
widgets::DateTimePicker* FormHelper::build_date_widget() { return picker(widgets::DateTimePickerMode::DATE); }
widgets::DateTimePicker* FormHelper::build_datetime_widget() { return picker(widgets::DateTimePickerMode::DATETIME); }
widgets::DateTimePicker* FormHelper::build_timestamp_widget() { return picker(widgets::DateTimePickerMode::DATETIME); }

datagrid::CellViewer* FormHelper::build_binary_widget() {
  auto* panel = Gtk::make_managed<datagrid::CellViewer>();
  panel->set_active("image");
  panel->set_size_request(-1, 200);
  panel->set_hexpand(true);
  panel->set_halign(Gtk::Align::FILL);
  panel->set_valign(Gtk::Align::CENTER);
  return panel;
}

Gtk::Entry* FormHelper::build_single_line_editor() {
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_editable(true);
  place(*entry, true);
  return entry;
}

Gtk::CheckButton* FormHelper::build_boolean_widget() {
  auto* check = Gtk::make_managed<Gtk::CheckButton>();
  place(*check, true);
  return check;
}

Gtk::DropDown* FormHelper::build_dropdown_widget(const Glib::RefPtr<Gio::ListModel>& model, bool enable_search,
                                                 const std::optional<std::string>& selected) {
  g_return_val_if_fail(model, nullptr);
  // The expression tells the drop-down how to get text from an item. GTK needs it for the search
  // entry to filter, so it is given even when the rows would be plain strings.
  auto expression = Gtk::PropertyExpression<Glib::ustring>::create(Gtk::StringObject::get_type(), "string");
  auto* dropdown = Gtk::make_managed<Gtk::DropDown>(model, expression);
  dropdown->set_valign(Gtk::Align::CENTER);
  dropdown->set_enable_search(enable_search);
  if (enable_search) type_to_search(*dropdown);
  select_value(*dropdown, model, selected);
  return dropdown;
}

namespace {
// Depth-first search that includes `root` itself and returns the first match, or null when the
// whole subtree has none.
GtkWidget* first_of_type(GtkWidget* root, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
  for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (auto* found = first_of_type(child, type)) return found;
  return nullptr;
}
}  // namespace

void FormHelper::type_to_search(Gtk::DropDown& dropdown) {
  // The list, not the entry, has the keyboard when it opens.
  auto* popover = first_of_type(GTK_WIDGET(dropdown.gobj()), GTK_TYPE_POPOVER);
  // Both widgets are internal children of the drop-down, found by type because GTK offers no
  // accessor for them. If either is absent nothing is connected and the drop-down works as usual.
  auto* entry = popover ? first_of_type(popover, GTK_TYPE_SEARCH_ENTRY) : nullptr;
  if (entry) gtk_search_entry_set_key_capture_widget(GTK_SEARCH_ENTRY(entry), popover);
}

Gtk::DropDown* FormHelper::build_dropdown_widget_with_values(const std::vector<std::string>& values, bool enable_search,
                                                             const std::optional<std::string>& selected) {
  // The string list takes Glib::ustring, so the values are converted first. Their order is kept,
  // and an index in the drop-down is therefore an index in `values`.
  std::vector<Glib::ustring> strings(values.begin(), values.end());
  return build_dropdown_widget(Gtk::StringList::create(strings), enable_search, selected);
}

Gtk::SpinButton* FormHelper::build_numeric_widget(const std::string& type, int width) {
  // These limits are only a start: setup_spin_button_range replaces them whether or not it knows
  // the type. The page size of 0 matters, since a larger one would lower the highest value that
  // can be reached.
  auto adjustment = Gtk::Adjustment::create(0, 0, 1000000, 1, 10, 0);
  auto* spin = Gtk::make_managed<Gtk::SpinButton>(adjustment, 1, 0);
  spin->set_editable(true);
  place(*spin, width > 0);
  setup_spin_button_range(type, *spin);
  return spin;
}

// Looks the name up row by row and stops at the first hit. "UINT8" gives 0 to 255 and leaves the
// digits alone; "FLOAT" gives the float limits and 3 digits; an unlisted name runs through both
// loops to the fallback.
void FormHelper::setup_spin_button_range(const std::string& column_type, Gtk::SpinButton& spin_button) {
  for (const auto& range : RANGES) {
    for (const char* name : range.names) {
      if (column_type != name) continue;
      spin_button.set_range(range.lower, range.upper);
      if (range.decimals) spin_button.set_digits(3);
      if (range.numeric) spin_button.set_numeric(true);
      return;
    }
  }
  spin_button.set_range(-DBL_MAX, DBL_MAX);
  spin_button.set_digits(3);
}

int FormHelper::search_list_model_with_value(const Glib::RefPtr<Gio::ListModel>& model, const std::string& value,
                                             bool contains) {
  g_return_val_if_fail(model, -1);
  for (guint i = 0; i < model->get_n_items(); ++i) {
    auto item = std::dynamic_pointer_cast<Gtk::StringObject>(model->get_object(i));
    // An item of another class is passed over but still counts, so the result stays a valid
    // position in the model.
    if (!item) continue;
    const std::string text = item->get_string();
    // With `contains`, an empty `value` is found in any text and so picks the first string item.
    if (contains ? text.find(value) != std::string::npos : text == value) return static_cast<int>(i);
  }
  return -1;
}

// Walks siblings only and never descends into child rows. Column 0 has to hold strings, because it
// is read into a Glib::ustring.
Gtk::TreeModel::iterator FormHelper::search_tree_model_with_value(const Glib::RefPtr<Gtk::TreeModel>& model,
                                                                  const std::string& value, bool contains) {
  g_return_val_if_fail(model, Gtk::TreeModel::iterator());
  for (auto iter = model->children().begin(); iter; ++iter) {
    Glib::ustring text;
    iter->get_value(0, text);
    // Compared as std::string, byte by byte; Glib::ustring's own comparison follows the collation
    // rules of the locale.
    const std::string plain = text;
    if (contains ? plain.find(value) != std::string::npos : plain == value) return iter;
  }
  return {};
}

}  // namespace orvandel::interface::helpers
