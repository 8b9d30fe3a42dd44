/*
 * Builds a form with one editor row per column and writes what the user changes back into the
 * active row. make_form creates the elements and load_form fills them from a row. The text,
 * switch, list and picker handlers end in record, which stores through the IStorable that the same
 * object implements; the binary panel changes its value itself. While m_form_loading is set the
 * handlers return at once, otherwise showing a value would count as an edit. Signal handlers hold
 * the address of their Element, so elements must stay in place as long as their rows.
 */
#include "interface/datagrid/iformable.hpp"

#include <adwaita.h>

#include <glibmm/datetime.h>
#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/togglebutton.h>

#include "interface/datagrid/cell_viewer.hpp"
#include "interface/datagrid/igridable.hpp"
#include "interface/datagrid/istorable.hpp"
#include "interface/datagrid/member_list.hpp"
#include "interface/helpers/form_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/widgets/date_time_picker.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_date_time.hpp"
#include "marnel/data/value_null.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;

namespace {

// A type without a case of its own falls back to a text entry, so its values can still be shown
// and typed as text.
IFormable::Editor editor_of(const model::data::ColumnModel& column) {
  switch (column.get_data_type()) {
    case DataType::BOOLEAN: return IFormable::Editor::SWITCH;
    case DataType::ENUM:
    case DataType::CHOICE: return IFormable::Editor::COMBO;
    // Without its members a SET is typed as text.
    case DataType::SET: return column.get_members().empty() ? IFormable::Editor::ENTRY : IFormable::Editor::CHOICES;
    case DataType::DATE:
    case DataType::TIME:
    case DataType::DATETIME:
    case DataType::TIMESTAMP: return IFormable::Editor::PICKER;
    case DataType::BINARY:
    case DataType::LARGE_BINARY: return IFormable::Editor::VIEWER;
    default: return IFormable::Editor::ENTRY;
  }
}

// Works on the number kept in Element::type, so a renumbered DataType has to be carried over here.
// It only picks the input hint of an entry row and does not restrict what can be typed.
bool is_number_code(int type) { return (type >= 4 && type <= 11) || type == 15 || type == 17 || type == 18; }

// The mode has to agree with picker_text, which formats the moment by the same column types.
widgets::DateTimePickerMode picker_mode(int type) {
  if (type == static_cast<int>(DataType::DATE)) return widgets::DateTimePickerMode::DATE;
  if (type == static_cast<int>(DataType::TIME)) return widgets::DateTimePickerMode::TIME;
  return widgets::DateTimePickerMode::DATETIME;
}

// A plain preferences row holding `child`.
GtkWidget* plain_row(const std::string& title, Gtk::Widget& child) {
  GtkWidget* row = adw_preferences_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title.c_str());
  gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), child.gobj());
  return row;
}

// The empty member shows as such, not as a blank line.
char* member_label(GtkStringObject* item, gpointer) {
  const char* text = gtk_string_object_get_string(item);
  // The expression takes ownership of the string it gets back, so it needs a copy, not the item's
  // own text.
  return g_strdup(text && *text ? text : _("(Empty)"));
}

// What a SET's button shows for a value.
Glib::ustring choices_label(const std::optional<std::string>& value) {
  // No value and an empty value are kept apart: NULL shows the null text, while a SET with no
  // member picked shows "(Empty)".
  if (!value) return IGridable::null_text;
  return value->empty() ? Glib::ustring(_("(Empty)")) : Glib::ustring(*value);
}

}  // namespace

// Sets element.widget only where the editor is a widget inside the row; for ENTRY and COMBO the
// row itself is the editor. The handlers capture the element by address, so the caller must not
// move or copy it afterwards.
Gtk::Widget* IFormable::build_widget(Element& element, const model::data::ColumnModel& column) {
  // Row titles are markup; a column may be named "R&D".
  const std::string title = Glib::Markup::escape_text(column.get_name());
  GtkWidget* row = nullptr;
  // Where a NULL toggle goes: the row's suffixes, or a box beside a plain row's editor.
  GtkWidget* suffixes = nullptr;
  switch (element.editor) {
    case Editor::SWITCH: {
      row = adw_action_row_new();
      GtkWidget* toggle = gtk_switch_new();
      gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
      adw_action_row_add_suffix(ADW_ACTION_ROW(row), toggle);
      adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), toggle);
      element.widget = Glib::wrap(toggle);
      helpers::SignalGuard::connect(
          toggle, "notify::active", [](GObject*, GParamSpec*, Element* e) { e->owner->switch_activated_handler(*e); },
          &element);
      suffixes = row;
      break;
    }
    case Editor::COMBO: {
      row = adw_combo_row_new();
      // The column's members when the grid's owner told them; otherwise the list stays empty.
      std::vector<Glib::ustring> members(column.get_members().begin(), column.get_members().end());
      auto list = Gtk::StringList::create(members);
      adw_combo_row_set_model(ADW_COMBO_ROW(row), G_LIST_MODEL(list->gobj()));
      // The expression changes only the label. The item's string stays empty, and that string is
      // what show_value compares and combo_selected_handler records.
      adw_combo_row_set_expression(
          ADW_COMBO_ROW(row),
          gtk_cclosure_expression_new(G_TYPE_STRING, nullptr, 0, nullptr,
                                      G_CALLBACK(helpers::SignalGuard::callback<&member_label>()), nullptr, nullptr));
      // Nothing is chosen until a value is shown. Clearing the selection before the handler is
      // connected keeps this from being taken for an edit.
      adw_combo_row_set_selected(ADW_COMBO_ROW(row), GTK_INVALID_LIST_POSITION);
      helpers::SignalGuard::connect(
          row, "notify::selected", [](GObject*, GParamSpec*, Element* e) { e->owner->combo_selected_handler(*e); },
          &element);
      suffixes = row;
      break;
    }
    case Editor::CHOICES: {
      row = adw_action_row_new();
      auto* button = Gtk::make_managed<Gtk::MenuButton>();
      button->set_valign(Gtk::Align::CENTER);
      button->set_label(IGridable::null_text);
      // The value is the members picked, or NULL among them where the column takes it.
      element.members =
          Gtk::make_managed<MemberList>(column.get_members(), true, !column.has_flag(model::data::COLUMN_NOT_NULL));
      auto* popover = Gtk::make_managed<Gtk::Popover>();
      popover->set_child(*element.members);
      button->set_popover(*popover);
      element.members->signal_picked().connect(
          [this, &element](const std::optional<std::string>& value) { choices_picked_handler(element, value); });
      element.widget = button;
      adw_action_row_add_suffix(ADW_ACTION_ROW(row), GTK_WIDGET(button->gobj()));
      suffixes = row;
      break;
    }
    case Editor::PICKER: {
      auto* picker = Gtk::make_managed<widgets::DateTimePicker>(picker_mode(element.type));
      picker->set_hexpand(false);
      picker->set_halign(Gtk::Align::START);
      picker->set_valign(Gtk::Align::CENTER);
      element.widget = picker;
      picker->signal_changed().connect([this, &element] { picker_changed_handler(element); });
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      box->append(*picker);
      row = plain_row(title, *box);
      suffixes = GTK_WIDGET(box->gobj());
      break;
    }
    case Editor::VIEWER: {
      // The panel has a NULL button of its own.
      auto* panel = helpers::FormHelper::build_binary_widget();
      element.widget = panel;
      panel->signal_changing().connect([this](const auto&, const auto&, int) {
        // The active row's copy is kept before the panel changes a value of it.
        if (auto* storable = dynamic_cast<IStorable*>(this); storable && !m_form_loading)
          if (auto row = storable->get_row_active()) storable->edit(row);
      });
      panel->signal_changed().connect(
          [this, &element](const auto&, const auto&, int) { view_image_changed_handler(element); });
      row = plain_row(title, *panel);
      break;
    }
    case Editor::ENTRY: {
      row = adw_entry_row_new();
      if (is_number_code(element.type)) adw_entry_row_set_input_purpose(ADW_ENTRY_ROW(row), GTK_INPUT_PURPOSE_NUMBER);
      // The signal comes with each change of the text, so a value is recorded while it is being
      // typed, not when the row is left.
      helpers::SignalGuard::connect(
          row, "changed", [](GtkEditable*, Element* e) { e->owner->view_entry_changed_handler(*e); }, &element);
      suffixes = row;
      break;
    }
  }
  // The toggle goes only to columns that take NULL and to editors without a NULL of their own: the
  // member list offers it as an entry, and the binary panel leaves suffixes null.
  if (suffixes && element.editor != Editor::CHOICES && !column.has_flag(model::data::COLUMN_NOT_NULL)) {
    element.null_toggle = Gtk::make_managed<Gtk::ToggleButton>("NULL");
    element.null_toggle->set_tooltip_text(_("The value is NULL"));
    element.null_toggle->add_css_class("flat");
    element.null_toggle->set_valign(Gtk::Align::CENTER);
    element.null_toggle->signal_toggled().connect([this, &element] { null_toggled_handler(element); });
    GtkWidget* toggle = GTK_WIDGET(element.null_toggle->gobj());
    // An entry row is not an action row and needs its own call. A combo row is an action row, so
    // it shares the second branch with the switch; the last branch serves the picker's box.
    if (ADW_IS_ENTRY_ROW(suffixes)) adw_entry_row_add_suffix(ADW_ENTRY_ROW(suffixes), toggle);
    else if (ADW_IS_ACTION_ROW(suffixes)) adw_action_row_add_suffix(ADW_ACTION_ROW(suffixes), toggle);
    else gtk_box_append(GTK_BOX(suffixes), toggle);
  }
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title.c_str());
  // The titles are column names: an underscore is not a mnemonic.
  adw_preferences_row_set_use_underline(ADW_PREFERENCES_ROW(row), FALSE);
  return Glib::wrap(row);
}

// Replaces a form made earlier. Elements follow the column order, and index is the column's place
// among a row's values, which load_form and record rely on.
void IFormable::make_form(const Glib::RefPtr<model::data::TableModel>& model) {
  g_return_if_fail(model);
  reset_form();
  auto& form = get_form();
  int index = 0;
  for (const auto& column : model->get_columns()) {
    auto element = std::make_unique<Element>();
    element->owner = this;
    element->index = index++;
    element->type = model::data::to_int(column->get_data_type());
    element->editor = editor_of(*column);
    element->row = build_widget(*element, *column);
    form.append(*element->row);
    // Moving the unique_ptr leaves the Element at its address, so the pointers that build_widget
    // gave to the signals still hold.
    m_elements.push_back(std::move(element));
  }
  set_form_ready(true);
}

void IFormable::reset_form() {
  auto& form = get_form();
  // The rows leave the form before the elements are destroyed, because the element holds the
  // pointer to its row and the row's handlers point back to the element.
  for (auto& element : m_elements) form.remove(*element->row);
  m_elements.clear();
  set_form_ready(false);
}

void IFormable::show_value(Element& element, const model::data::ValuePtr& value) {
  // The flag is put back to what it was, not cleared: load_form calls this with the flag set and
  // needs it to stay so until its last element.
  const bool loading = m_form_loading;
  m_form_loading = true;
  // A missing value object and one that holds NULL are shown alike.
  const bool null = !value || value->get_is_null();
  switch (element.editor) {
    case Editor::ENTRY: {
      auto* editable = GTK_EDITABLE(element.row->gobj());
      const std::string text = null ? std::string() : value->to_string();
      // An entry being typed into keeps its text where the row holds what it says.
      if (text != gtk_editable_get_text(editable)) gtk_editable_set_text(editable, text.c_str());
      // The text now comes from the row, so the mark of a refused input no longer applies.
      gtk_widget_remove_css_class(GTK_WIDGET(element.row->gobj()), "error");
      break;
    }
    case Editor::SWITCH: {
      auto* boolean = dynamic_cast<model::data::ValueBoolean*>(value.get());
      // NULL and other kinds show "off".
      gtk_switch_set_active(GTK_SWITCH(element.widget->gobj()), boolean && boolean->get_boolean());
      break;
    }
    case Editor::COMBO: {
      auto* list = G_LIST_MODEL(adw_combo_row_get_model(ADW_COMBO_ROW(element.row->gobj())));
      guint selected = GTK_INVALID_LIST_POSITION;
      const std::string text = null ? std::string() : value->to_string();
      // The loop is skipped for NULL, whose text is empty here and would otherwise match an empty
      // member. A value that is not among the members leaves nothing selected.
      for (guint i = 0; !null && list && i < g_list_model_get_n_items(list); ++i) {
        auto* item = GTK_STRING_OBJECT(g_list_model_get_item(list, i));
        const bool equal = text == gtk_string_object_get_string(item);
        // Released only after the comparison, since the compared string belongs to the item.
        g_object_unref(item);
        if (equal) {
          selected = i;
          break;
        }
      }
      adw_combo_row_set_selected(ADW_COMBO_ROW(element.row->gobj()), selected);
      break;
    }
    case Editor::CHOICES: {
      const auto shown = null ? std::nullopt : std::optional<std::string>(value->to_string());
      element.members->show_value(shown);
      static_cast<Gtk::MenuButton*>(element.widget)->set_label(choices_label(shown));
      break;
    }
    case Editor::PICKER: {
      auto* picker = static_cast<widgets::DateTimePicker*>(element.widget);
      // NULL and values of another kind fail the cast and reach the picker as an empty DateTime.
      auto* moment = dynamic_cast<model::data::ValueDateTime*>(value.get());
      picker->set_datetime(moment ? moment->to_date_time() : Glib::DateTime());
      break;
    }
    // The panel gets its value from bind in load_form, which needs the model and row that are not
    // passed here.
    case Editor::VIEWER: break;
  }
  // Still under the loading flag, since changing the toggle emits its signal and
  // null_toggled_handler would record an edit.
  if (element.null_toggle) element.null_toggle->set_active(null);
  m_form_loading = loading;
}

// The model must have the columns the form was made from, since values are found by index alone.
// make_form has to run first; without elements nothing is shown.
void IFormable::load_form(const Glib::RefPtr<model::data::TableModel>& model,
                          const Glib::RefPtr<model::data::RowModel>& row) {
  g_return_if_fail(model && row);
  m_form_loading = true;
  for (auto& element : m_elements) {
    auto value = row->get_value_at(static_cast<std::size_t>(element->index));
    if (element->editor == Editor::VIEWER) {
      auto* panel = static_cast<CellViewer*>(element->widget);
      // The panel is bound to the row itself and not given a value, because it changes the value
      // in place.
      panel->bind(model, row, element->index);
      panel->set_column_name(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(element->row->gobj())));
      continue;
    }
    if (element->editor == Editor::PICKER)
      static_cast<widgets::DateTimePicker*>(element->widget)
          ->set_title(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(element->row->gobj())));
    show_value(*element, value);
  }
  m_form_loading = false;
}

// Stores an editor's text in the active row, or NULL when there is no text; an empty string is
// passed on as text. Returns false when the object is no IStorable, no row is active or the update
// is refused, and the callers then leave their labels and editors alone.
bool IFormable::record(Element& element, const std::optional<std::string>& text) {
  auto* storable = dynamic_cast<IStorable*>(this);
  if (!storable) return false;
  auto row = storable->get_row_active();
  if (!row) return false;
  // Has to come before the update, so that the copy kept of the row still has the old value.
  storable->edit(row);
  const auto index = static_cast<unsigned>(element.index);
  bool stored = true;
  if (text) {
    stored = storable->update(row, index, static_cast<unsigned>(element.type), *text);
  } else {
    storable->update_value(row, index, model::data::ValueNull::create(static_cast<DataType>(element.type)));
  }
  if (element.editor == Editor::ENTRY) {
    // Refused (an empty number where the column takes no NULL): the row keeps its value.
    if (stored) gtk_widget_remove_css_class(GTK_WIDGET(element.row->gobj()), "error");
    else gtk_widget_add_css_class(GTK_WIDGET(element.row->gobj()), "error");
  }
  // The value is read back because an empty text may have been stored as NULL, as for a number.
  // The flag can simply be cleared afterwards, since callers of record return early while it is
  // set.
  if (stored && element.null_toggle) {
    auto value = row->get_value_at(index);
    m_form_loading = true;
    element.null_toggle->set_active(!value || value->get_is_null());
    m_form_loading = false;
  }
  // The grid shows the row as the form changed it.
  m_form_recording = true;
  // A refused value changed nothing in the row, so there is nothing to redraw. m_form_recording is
  // up only during this call, which marks the redraw as coming from the form.
  if (stored) storable->redraw_row(row);
  m_form_recording = false;
  return stored;
}

// A refused text stays in the entry with the error mark, and the next change tries again with the
// whole text.
void IFormable::view_entry_changed_handler(Element& element) {
  if (m_form_loading) return;
  record(element, std::string(gtk_editable_get_text(GTK_EDITABLE(element.row->gobj()))));
}

// The switch is recorded as the words "true" and "false"; null_toggled_handler sends the same
// words when NULL is switched off.
void IFormable::switch_activated_handler(Element& element) {
  if (m_form_loading) return;
  record(element, std::string(gtk_switch_get_active(GTK_SWITCH(element.widget->gobj())) ? "true" : "false"));
}

void IFormable::combo_selected_handler(Element& element) {
  if (m_form_loading) return;
  // The item is borrowed from the row and must not be released, unlike the items that show_value
  // takes from the list model.
  auto* item = adw_combo_row_get_selected_item(ADW_COMBO_ROW(element.row->gobj()));
  // Choosing no item sends nothing.
  if (!item) return;
  record(element, std::string(gtk_string_object_get_string(GTK_STRING_OBJECT(item))));
}

// The button's label does not follow the member list by itself. It is set only once the row took
// the value, so a refused pick leaves the label on the stored one.
void IFormable::choices_picked_handler(Element& element, const std::optional<std::string>& value) {
  if (m_form_loading) return;
  if (record(element, value)) static_cast<Gtk::MenuButton*>(element.widget)->set_label(choices_label(value));
}

namespace {

// A picker's moment in the form the server and the value factory read for the column's type (a zone
// suffix would be refused); none while it shows none.
std::optional<std::string> picker_text(const IFormable::Element& element) {
  const Glib::DateTime moment = static_cast<widgets::DateTimePicker*>(element.widget)->get_datetime();
  if (!moment) return std::nullopt;
  // Five past nine in the morning gives "09:05:00" for a TIME column. DATETIME and TIMESTAMP share
  // the default branch.
  switch (static_cast<DataType>(element.type)) {
    case DataType::DATE: return moment.format("%Y-%m-%d").raw();
    case DataType::TIME: return moment.format("%H:%M:%S").raw();
    default: return widgets::DateTimePicker::to_sql_text(moment);
  }
}

}  // namespace

// A picker that shows no moment records nothing; storing NULL is left to the toggle.
void IFormable::picker_changed_handler(Element& element) {
  if (m_form_loading) return;
  if (auto text = picker_text(element)) record(element, text);
}

// Switching on records NULL and, if that was stored, clears the editor to match. Switching off
// records what the editor shows at that moment, so a switch that shows off becomes "false".
void IFormable::null_toggled_handler(Element& element) {
  if (m_form_loading) return;
  if (element.null_toggle->get_active()) {
    if (record(element, std::nullopt))
      show_value(element, model::data::ValueNull::create(static_cast<DataType>(element.type)));
    return;
  }
  // Off: the editor's own value, as it shows it (an empty number stays NULL).
  std::optional<std::string> text;
  switch (element.editor) {
    case Editor::ENTRY: text = gtk_editable_get_text(GTK_EDITABLE(element.row->gobj())); break;
    case Editor::SWITCH: text = gtk_switch_get_active(GTK_SWITCH(element.widget->gobj())) ? "true" : "false"; break;
    case Editor::COMBO:
      // With no member selected the text stays unset, which leads to the NULL branch at the end.
      if (auto* item = adw_combo_row_get_selected_item(ADW_COMBO_ROW(element.row->gobj())))
        text = gtk_string_object_get_string(GTK_STRING_OBJECT(item));
      break;
    case Editor::PICKER: text = picker_text(element); break;
    // These two never get a toggle from build_widget; the cases only complete the switch.
    case Editor::CHOICES:
    case Editor::VIEWER: break;
  }
  // record sets the toggle again from the stored value, so it goes back on when an empty number
  // was stored as NULL. Without a text, show_value switches it back on instead.
  if (text) record(element, text);
  // Nothing to show but NULL.
  else show_value(element, model::data::ValueNull::create(static_cast<DataType>(element.type)));
}

// Does not go through record, as there is no text to convert or refuse; the storable is only told
// which row changed.
void IFormable::view_image_changed_handler(Element&) {
  if (m_form_loading) return;
  auto* storable = dynamic_cast<IStorable*>(this);
  if (!storable) return;
  auto row = storable->get_row_active();
  if (!row) return;
  // The panel has already changed the value in place.
  storable->edit(row);
  storable->update_direct(row);
}

}  // namespace orvandel::interface::datagrid
