/*
 * Runs named handlers for keys pressed on a widget. KeyActions::attach() puts a group, its
 * handlers and the fallback into one shared Attached, held both by the key controller's slot and
 * by a list stored on the widget, so real presses and those from press() or offer() end in the
 * same Attached::key(). The binding source and the current key are process-wide and unlocked, so
 * calls belong on GTK's main thread.
 */
#include "interface/helpers/key_actions.hpp"

#include <gtk/gtk.h>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/widget.h>

namespace orvandel::interface::helpers {

namespace {

KeyActions::Bindings& bindings() {
  static KeyActions::Bindings source;
  return source;
}

std::vector<std::string> bound(const KeyGroup& group, const KeyGroup::Action& action) {
  // A source that is set has the last word: an empty list from it leaves the action without a key,
  // and the defaults are not consulted.
  if (bindings()) return bindings()(group.name + "." + action.name);
  return action.defaults;
}

struct CurrentKey {
  guint keyval = 0;
  Gdk::ModifierType state = Gdk::ModifierType(0);
};
CurrentKey& current() {
  static CurrentKey key;
  return key;
}

// One group attached to a widget.
struct Attached {
  KeyGroup group;
  std::map<std::string, KeyActions::Handler> handlers;
  KeyActions::Other other;

  // Whether an action took the key.
  bool key(guint keyval, Gdk::ModifierType state) const {
    // The group's order decides: the first action with a handler and a matching accelerator ends
    // the search, even when its handler returns false, and then neither later actions nor `other`
    // see the key.
    for (const auto& action : group.actions) {
      auto handler = handlers.find(action.name);
      if (handler == handlers.end() || !handler->second) continue;
      for (const auto& accelerator : bound(group, action))
        if (KeyActions::matches(accelerator, keyval, state)) {
          // A handler may call press() or offer() and so run another one inside itself; putting
          // the outer key back keeps current_keyval() right for the rest of the first handler.
          const CurrentKey outer = current();
          current() = {keyval, state};
          const bool taken = handler->second();
          current() = outer;
          return taken;
        }
    }
    if (other) other(keyval);
    return false;
  }
};

constexpr const char* attached_key = "orvandel-key-actions";

}  // namespace

void KeyActions::set_bindings(Bindings source) { bindings() = std::move(source); }

guint KeyActions::current_keyval() { return current().keyval; }

Gdk::ModifierType KeyActions::current_state() { return current().state; }

bool KeyActions::matches(const std::string& accelerator, guint keyval, Gdk::ModifierType state) {
  guint key = 0;
  GdkModifierType needed = GdkModifierType(0);
  if (!gtk_accelerator_parse(accelerator.c_str(), &key, &needed) || key == 0) return false;
  if (gdk_keyval_to_lower(key) != gdk_keyval_to_lower(keyval)) return false;
  // The mask drops Caps Lock and mouse buttons. Further modifiers are allowed, so an action on "n"
  // listed before one on "<Control>n" takes Control+N as well.
  const auto held = static_cast<GdkModifierType>(state) & gtk_accelerator_get_default_mod_mask();
  return (held & needed) == needed;
}

void KeyActions::attach(Gtk::Widget& widget, const KeyGroup& group, std::map<std::string, Handler> handlers,
                        Gtk::PropagationPhase phase, Other other) {
  auto attached = std::make_shared<Attached>(Attached{group, std::move(handlers), std::move(other)});
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(phase);
  keys->signal_key_pressed().connect(
      [attached](guint keyval, guint, Gdk::ModifierType state) { return attached->key(keyval, state); }, false);
  widget.add_controller(keys);
  // Kept on the widget too, for press(); the groups live as long as the widget.
  auto* list =
      static_cast<std::vector<std::shared_ptr<Attached>>*>(g_object_get_data(G_OBJECT(widget.gobj()), attached_key));
  // Made once per widget: setting the data again would run the deleter on the earlier list and
  // lose its groups for offer().
  if (!list) {
    list = new std::vector<std::shared_ptr<Attached>>;
    g_object_set_data_full(G_OBJECT(widget.gobj()), attached_key, list,
                           [](gpointer data) { delete static_cast<std::vector<std::shared_ptr<Attached>>*>(data); });
  }
  list->push_back(attached);
}

bool KeyActions::press(Gtk::Widget& widget, const std::string& accelerator) {
  guint keyval = 0;
  GdkModifierType state = GdkModifierType(0);
  if (!gtk_accelerator_parse(accelerator.c_str(), &keyval, &state) || keyval == 0) return false;
  return offer(widget, keyval, static_cast<Gdk::ModifierType>(state));
}

bool KeyActions::offer(Gtk::Widget& widget, guint keyval, Gdk::ModifierType state) {
  auto* list =
      static_cast<std::vector<std::shared_ptr<Attached>>*>(g_object_get_data(G_OBJECT(widget.gobj()), attached_key));
  if (!list) return false;
  for (const auto& attached : *list)
    if (attached->key(keyval, state)) return true;
  return false;
}

}  // namespace orvandel::interface::helpers
