#include "interface/datagrid/iformable.hpp"

#include <adwaita.h>

#include <glibmm/datetime.h>
#include <glibmm/markup.h>
#include <gtkmm/listbox.h>
#include <gtkmm/stringlist.h>

#include "interface/datagrid/cell_viewer.hpp"
#include "interface/datagrid/istorable.hpp"
#include "interface/helpers/form_helper.hpp"
#include "interface/widgets/date_time_picker.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/data/value_boolean.hpp"
#include "marnel/data/value_date_time.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;

namespace {

IFormable::Editor editor_of(int type) {
  switch (static_cast<DataType>(type)) {
    case DataType::BOOLEAN: return IFormable::Editor::SWITCH;
    case DataType::ENUM:
    case DataType::CHOICE: return IFormable::Editor::COMBO;
    case DataType::DATE:
    case DataType::TIME:
    case DataType::DATETIME:
    case DataType::TIMESTAMP: return IFormable::Editor::PICKER;
    case DataType::BINARY:
    case DataType::LARGE_BINARY: return IFormable::Editor::VIEWER;
    default: return IFormable::Editor::ENTRY;
  }
}

bool is_number_code(int type) { return (type >= 4 && type <= 11) || type == 15 || type == 17 || type == 18; }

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

}  // namespace

Gtk::Widget* IFormable::build_widget(Element& element, const std::string& column) {
  // Row titles are markup; a column may be named "R&D".
  const std::string title = Glib::Markup::escape_text(column);
  GtkWidget* row = nullptr;
  switch (element.editor) {
    case Editor::SWITCH: {
      row = adw_action_row_new();
      GtkWidget* toggle = gtk_switch_new();
      gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
      adw_action_row_add_suffix(ADW_ACTION_ROW(row), toggle);
      adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), toggle);
      element.widget = Glib::wrap(toggle);
      g_signal_connect(toggle, "notify::active",
                       G_CALLBACK(+[](GObject*, GParamSpec*, Element* e) { e->owner->switch_activated_handler(*e); }),
                       &element);
      break;
    }
    case Editor::COMBO: {
      row = adw_combo_row_new();
      // Where the choices come from is not known here: the list starts empty.
      auto list = Gtk::StringList::create({});
      adw_combo_row_set_model(ADW_COMBO_ROW(row), G_LIST_MODEL(list->gobj()));
      adw_combo_row_set_expression(ADW_COMBO_ROW(row),
                                   gtk_property_expression_new(GTK_TYPE_STRING_OBJECT, nullptr, "string"));
      g_signal_connect(row, "notify::selected",
                       G_CALLBACK(+[](GObject*, GParamSpec*, Element* e) { e->owner->combo_selected_handler(*e); }),
                       &element);
      break;
    }
    case Editor::PICKER: {
      auto* picker = Gtk::make_managed<widgets::DateTimePicker>(picker_mode(element.type));
      picker->set_hexpand(false);
      picker->set_halign(Gtk::Align::START);
      picker->set_valign(Gtk::Align::CENTER);
      element.widget = picker;
      picker->signal_changed().connect([this, &element] { picker_changed_handler(element); });
      row = plain_row(title, *picker);
      break;
    }
    case Editor::VIEWER: {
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
      g_signal_connect(row, "changed",
                       G_CALLBACK(+[](GtkEditable*, Element* e) { e->owner->view_entry_changed_handler(*e); }),
                       &element);
      break;
    }
  }
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title.c_str());
  // The titles are column names: an underscore is not a mnemonic.
  adw_preferences_row_set_use_underline(ADW_PREFERENCES_ROW(row), FALSE);
  return Glib::wrap(row);
}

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
    element->editor = editor_of(element->type);
    element->row = build_widget(*element, column->get_name());
    form.append(*element->row);
    m_elements.push_back(std::move(element));
  }
  set_form_ready(true);
}

void IFormable::reset_form() {
  auto& form = get_form();
  for (auto& element : m_elements) form.remove(*element->row);
  m_elements.clear();
  set_form_ready(false);
}

void IFormable::load_form(const Glib::RefPtr<model::data::TableModel>& model,
                          const Glib::RefPtr<model::data::RowModel>& row) {
  g_return_if_fail(model && row);
  m_form_loading = true;
  for (auto& element : m_elements) {
    auto value = row->get_value_at(static_cast<std::size_t>(element->index));
    const bool null = !value || value->get_is_null();
    switch (element->editor) {
      case Editor::ENTRY:
        gtk_editable_set_text(GTK_EDITABLE(element->row->gobj()), null ? "" : value->to_string().c_str());
        break;
      case Editor::SWITCH: {
        auto* boolean = dynamic_cast<model::data::ValueBoolean*>(value.get());
        // NULL and other kinds show "off".
        gtk_switch_set_active(GTK_SWITCH(element->widget->gobj()), boolean && boolean->get_boolean());
        break;
      }
      case Editor::COMBO: {
        auto* list = G_LIST_MODEL(adw_combo_row_get_model(ADW_COMBO_ROW(element->row->gobj())));
        guint selected = GTK_INVALID_LIST_POSITION;
        const std::string text = null ? std::string() : value->to_string();
        for (guint i = 0; list && i < g_list_model_get_n_items(list); ++i) {
          auto* item = GTK_STRING_OBJECT(g_list_model_get_item(list, i));
          const bool equal = text == gtk_string_object_get_string(item);
          g_object_unref(item);
          if (equal) {
            selected = i;
            break;
          }
        }
        adw_combo_row_set_selected(ADW_COMBO_ROW(element->row->gobj()), selected);
        break;
      }
      case Editor::VIEWER: {
        auto* panel = static_cast<CellViewer*>(element->widget);
        panel->bind(model, row, element->index);
        panel->set_column_name(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(element->row->gobj())));
        break;
      }
      case Editor::PICKER: {
        auto* picker = static_cast<widgets::DateTimePicker*>(element->widget);
        picker->set_title(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(element->row->gobj())));
        auto* moment = dynamic_cast<model::data::ValueDateTime*>(value.get());
        picker->set_datetime(moment ? moment->to_date_time() : Glib::DateTime());
        break;
      }
    }
  }
  m_form_loading = false;
}

namespace {

void record(IFormable& form, const IFormable::Element& element, const std::string& text) {
  auto* storable = dynamic_cast<IStorable*>(&form);
  if (!storable) return;
  auto row = storable->get_row_active();
  if (!row) return;
  storable->edit(row);
  storable->update(row, static_cast<unsigned>(element.index), static_cast<unsigned>(element.type), text);
}

}  // namespace

void IFormable::view_entry_changed_handler(Element& element) {
  if (m_form_loading) return;
  record(*this, element, gtk_editable_get_text(GTK_EDITABLE(element.row->gobj())));
}

void IFormable::switch_activated_handler(Element& element) {
  if (m_form_loading) return;
  record(*this, element, gtk_switch_get_active(GTK_SWITCH(element.widget->gobj())) ? "true" : "false");
}

void IFormable::combo_selected_handler(Element& element) {
  if (m_form_loading) return;
  auto* item = adw_combo_row_get_selected_item(ADW_COMBO_ROW(element.row->gobj()));
  // Choosing no item sends nothing.
  if (!item) return;
  record(*this, element, gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
}

void IFormable::picker_changed_handler(Element& element) {
  if (m_form_loading) return;
  auto* picker = static_cast<widgets::DateTimePicker*>(element.widget);
  const Glib::DateTime moment = picker->get_datetime();
  if (!moment) return;
  // The forms the server and the value factory read for each column type; a zone suffix would
  // be refused.
  std::string text;
  switch (static_cast<DataType>(element.type)) {
    case DataType::DATE: text = moment.format("%Y-%m-%d"); break;
    case DataType::TIME: text = moment.format("%H:%M:%S"); break;
    default: text = widgets::DateTimePicker::to_sql_text(moment);
  }
  record(*this, element, text);
}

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
