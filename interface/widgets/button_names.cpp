#include "interface/widgets/button_names.hpp"

#include "interface/helpers/signal_guard.hpp"

#include <adwaita.h>
#include <gtk/gtk.h>

namespace orvandel::interface::widgets {

namespace {

constexpr const char* FOLLOWED = "orvandel-button-name-followed";

GtkLabel* inner_label(GtkWidget* widget) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_LABEL(child)) {
      const char* text = gtk_label_get_text(GTK_LABEL(child));
      if (text && *text) return GTK_LABEL(child);
    }
    if (GtkLabel* label = inner_label(child)) return label;
  }
  return nullptr;
}

const char* own_label(GtkWidget* button) {
  if (GTK_IS_BUTTON(button)) return gtk_button_get_label(GTK_BUTTON(button));
  if (GTK_IS_MENU_BUTTON(button)) return gtk_menu_button_get_label(GTK_MENU_BUTTON(button));
  if (ADW_IS_SPLIT_BUTTON(button)) return adw_split_button_get_label(ADW_SPLIT_BUTTON(button));
  return nullptr;
}

// A label inside that points its mnemonic at the button names it to a screen reader already.
bool named_by_mnemonic(GtkWidget* widget, GtkWidget* button) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_LABEL(child) && gtk_label_get_mnemonic_widget(GTK_LABEL(child)) == button) return true;
    if (named_by_mnemonic(child, button)) return true;
  }
  return false;
}

// The toolkit names a button from a label set as its own, or from a label inside that is its
// mnemonic; a second name would be read after the first.
bool named_by_toolkit(GtkWidget* button) {
  const char* label = own_label(button);
  return (label && *label) || named_by_mnemonic(button, button);
}

void rename(GtkWidget* button) { ButtonNames::name(button, ButtonNames::text_of(button), false); }

void follow(GtkWidget* button) {
  rename(button);
  if (g_object_get_data(G_OBJECT(button), FOLLOWED)) return;
  g_object_set_data(G_OBJECT(button), FOLLOWED, GINT_TO_POINTER(1));
  helpers::SignalGuard::connect(
      button, "notify::tooltip-text", [](GtkWidget* self, GParamSpec*, gpointer) { rename(self); }, nullptr);
  if (GtkLabel* label = inner_label(button))
    helpers::SignalGuard::connect_object(
        label, "notify::label", [](GtkWidget* self, GParamSpec*, gpointer) { rename(self); }, button,
        G_CONNECT_SWAPPED);
}

gboolean realized(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  GObject* object = count > 0 ? static_cast<GObject*>(g_value_get_object(&values[0])) : nullptr;
  if (object && GTK_IS_WIDGET(object) && ButtonNames::is_button(GTK_WIDGET(object)) &&
      !named_by_toolkit(GTK_WIDGET(object)))
    follow(GTK_WIDGET(object));
  // The hook stays for every later realize.
  return TRUE;
}

}  // namespace

bool ButtonNames::is_button(GtkWidget* widget) {
  return GTK_IS_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget) || ADW_IS_SPLIT_BUTTON(widget);
}

void ButtonNames::name(GtkWidget* button, const std::string& text, bool tooltip) {
  g_return_if_fail(GTK_IS_WIDGET(button));
  if (text.empty()) return;
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
  if (tooltip && !gtk_widget_get_has_tooltip(button)) gtk_widget_set_tooltip_text(button, text.c_str());
}

std::string ButtonNames::text_of(GtkWidget* button) {
  g_return_val_if_fail(GTK_IS_WIDGET(button), std::string());
  // The button part of a menu or split button.
  if (GtkWidget* parent = gtk_widget_get_parent(button); parent && is_button(parent)) return text_of(parent);
  if (const char* label = own_label(button); label && *label) return label;
  if (GtkLabel* label = inner_label(button)) return gtk_label_get_text(label);
  const char* tooltip = gtk_widget_get_tooltip_text(button);
  return tooltip ? tooltip : "";
}

void ButtonNames::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The signal exists once the widget class does.
  g_type_class_ref(GTK_TYPE_WIDGET);
  g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, realized, nullptr, nullptr);
}

}  // namespace orvandel::interface::widgets
