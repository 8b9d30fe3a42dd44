/*
 * Finds widgets by walking the widget tree and sets off what a user would, without going through
 * the display. The finders test a widget before its children and go child by child, so the first
 * match in tree order wins. The shortcut and key functions look at a widget's own event
 * controllers, and routing repeats the shortcut attempt on one ancestor after another. References
 * taken from GTK's list models are dropped here, and the widgets returned remain owned by GTK, so
 * callers must not unref them.
 */
#include "tests/support/gui/widget_search.hpp"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <gtkmm/widget.h>

#include "interface/helpers/key_actions.hpp"

namespace orvandel::tests {

namespace {
// Null counts as empty text. Each underscore is dropped, so "_Save" becomes "Save"; the label
// searched for must therefore be given without underscores.
std::string without_mnemonic(const char* text) {
  std::string plain;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p != '_') plain += *p;
  }
  return plain;
}

bool has_label(GtkWidget* widget, const std::string& label) {
  if (GTK_IS_LABEL(widget) && without_mnemonic(gtk_label_get_label(GTK_LABEL(widget))) == label) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (has_label(child, label)) return true;
  }
  return false;
}

// A button with its own child widget, such as an icon beside a label, has no label of its own, so
// the labels inside it are searched too.
bool labelled(GtkWidget* button, const std::string& label) {
  return without_mnemonic(gtk_button_get_label(GTK_BUTTON(button))) == label || has_label(button, label);
}
}  // namespace

GtkWidget* find_button(GtkWidget* root, const std::string& label) {
  if (GTK_IS_BUTTON(root) && labelled(root, label)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = find_button(child, label)) return found;
  }
  return nullptr;
}

GtkWidget* find_action_button(GtkWidget* root, const std::string& action) {
  if (GTK_IS_BUTTON(root)) {
    const char* name = gtk_actionable_get_action_name(GTK_ACTIONABLE(root));
    if (name && action == name) return root;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = find_action_button(child, action)) return found;
  return nullptr;
}

GtkWidget* find_tooltip_button(GtkWidget* root, const std::string& tooltip) {
  const char* text = gtk_widget_get_tooltip_text(root);
  // AdwSplitButton does not derive from GtkButton and needs its own test.
  if ((GTK_IS_BUTTON(root) || ADW_IS_SPLIT_BUTTON(root)) && text && tooltip == text) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = find_tooltip_button(child, tooltip)) return found;
  return nullptr;
}

GtkWidget* find_menu_item(GtkWidget* root, const std::string& label) {
  // GTK keeps this class private, with no type macro, so it is recognised by its type name. A
  // hidden item is not returned, but its children are still searched.
  if (std::string(G_OBJECT_TYPE_NAME(root)) == "GtkModelButton" && gtk_widget_get_visible(root)) {
    gchar* text = nullptr;
    g_object_get(root, "text", &text, nullptr);
    // Compared before the free, because g_object_get returned a copy that this function owns.
    const bool found = text && label == text;
    g_free(text);
    if (found) return root;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = find_menu_item(child, label)) return found;
  }
  return nullptr;
}

GtkWidget* find_label(GtkWidget* root, const std::string& text) {
  if (GTK_IS_LABEL(root) && std::string(gtk_label_get_text(GTK_LABEL(root))).find(text) != std::string::npos)
    return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = find_label(child, text)) return found;
  }
  return nullptr;
}

void click(GtkWidget* button) {
  g_return_if_fail(GTK_IS_BUTTON(button));
  g_signal_emit_by_name(button, "clicked");
}

// Tries the widget's shortcut controllers in order and stops at the first action that reports
// success; one that declines lets the search go on. The trigger must be spelled as GTK prints it,
// for example "<Control>q".
bool press_shortcut(GtkWidget* widget, const std::string& trigger) {
  GListModel* controllers = gtk_widget_observe_controllers(widget);
  bool done = false;
  for (guint c = 0; !done && c < g_list_model_get_n_items(controllers); ++c) {
    auto* controller = G_OBJECT(g_list_model_get_item(controllers, c));
    if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
      auto* shortcuts = G_LIST_MODEL(controller);
      for (guint i = 0; !done && i < g_list_model_get_n_items(shortcuts); ++i) {
        auto* shortcut = GTK_SHORTCUT(g_list_model_get_item(shortcuts, i));
        char* text = gtk_shortcut_trigger_to_string(gtk_shortcut_get_trigger(shortcut));
        // A shortcut of several keys reads "<Control>q|<Alt>F4".
        const std::string keys = std::string("|") + text + "|";
        // The bars at both ends make whole keys match: "|<Control>q|<Alt>F4|" contains
        // "|<Alt>F4|", while "|<Control>Return|" does not contain "|Return|".
        if (keys.find("|" + trigger + "|") != std::string::npos) {
          done = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE, widget,
                                              gtk_shortcut_get_arguments(shortcut));
        }
        g_free(text);
        g_object_unref(shortcut);
      }
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  // A key of the widget's own key groups.
  if (!done) done = interface::helpers::KeyActions::press(*Glib::wrap(widget), trigger);
  return done;
}

GtkWidget* route_shortcut(GtkWidget* window, const std::string& trigger) {
  g_return_val_if_fail(GTK_IS_WINDOW(window), nullptr);
  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
  // Without a focused widget the walk starts at the window itself. It stops at the first taker, so
  // an inner widget's shortcut hides the same key further out.
  for (GtkWidget* widget = focus ? focus : window; widget; widget = gtk_widget_get_parent(widget))
    if (press_shortcut(widget, trigger)) return widget;
  return nullptr;
}

// Sends the key with keycode 0 and no modifiers, so a handler that checks for Control or Shift
// sees a plain key. Controllers after the first that handles it are not called, and neither
// parents nor children get the key.
bool press_key(GtkWidget* widget, unsigned keyval) {
  GListModel* controllers = gtk_widget_observe_controllers(widget);
  gboolean handled = FALSE;
  for (guint c = 0; !handled && c < g_list_model_get_n_items(controllers); ++c) {
    auto* controller = G_OBJECT(g_list_model_get_item(controllers, c));
    if (GTK_IS_EVENT_CONTROLLER_KEY(controller))
      g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, GdkModifierType(0), &handled);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return handled;
}

GtkWidget* shown_message_box() {
  GtkWidget* shown = nullptr;
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
    // The toplevel outlives this unref through GTK's own reference.
    g_object_unref(window);
    if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window)) shown = window;
  }
  return shown;
}

}  // namespace orvandel::tests
