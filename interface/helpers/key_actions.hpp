#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gdkmm/enums.h>
#include <gtkmm/eventcontroller.h>

namespace Gtk {
class Widget;
}

namespace orvandel::interface::helpers {

// Keys that belong to one widget (the object tree's F2, the editor's Control+F) as a group of
// named actions: the accelerator file names them as "group.action", and the preferences list and
// rebind them like any command. A key acts only while the keyboard focus is inside the widget,
// so one key may serve other widgets elsewhere in the window. The group itself is registered
// with the action manager (app::Features) so that its keys are saved and shown.
struct KeyGroup {
  struct Action {
    std::string name;
    // Applied when the accelerator file does not name the action (a file of an older version).
    std::vector<std::string> defaults;
  };
  std::string name;
  // Translated, for the preferences.
  std::string title;
  std::string description;
  std::vector<Action> actions;
};

class KeyActions {
public:
  // Runs an action for the key; false lets the key go on to other handlers.
  using Handler = std::function<bool()>;
  // Sees a key that no action of the group is bound to.
  using Other = std::function<void(guint keyval)>;
  // The accelerators bound to "group.action" now.
  using Bindings = std::function<std::vector<std::string>(const std::string& detailed_name)>;

  KeyActions() = delete;

  // Where the bindings come from: the application's accelerators, which the action manager sets
  // while it lives; without a source, each group's defaults.
  static void set_bindings(Bindings bindings);

  // Handles the keys of `group` on `widget`: a key bound to "group.action" (read at each key, so a
  // change in the preferences holds at once) runs the handler of that action.
  static void attach(Gtk::Widget& widget, const KeyGroup& group, std::map<std::string, Handler> handlers,
                     Gtk::PropagationPhase phase = Gtk::PropagationPhase::BUBBLE, Other other = {});

  // What pressing `accelerator` ("F2", "<Control>f") in `widget` does to the key groups attached
  // to it: true when an action took the key.
  static bool press(Gtk::Widget& widget, const std::string& accelerator);
  // Offers a key pressed elsewhere to the key groups attached to `widget` (a page's keys from its
  // tab): true when an action took it.
  static bool offer(Gtk::Widget& widget, guint keyval, Gdk::ModifierType state);

  // The key a handler is running for, for one that looks closer than its accelerator (the case of
  // a letter, modifiers beyond the accelerator's); 0 and no modifiers outside a handler.
  static guint current_keyval();
  static Gdk::ModifierType current_state();

  // Whether a key press is the accelerator's key with at least the accelerator's modifiers held
  // (letter case does not count: "n" takes Shift+N and Control+N, "<Control>d" takes Control+D).
  static bool matches(const std::string& accelerator, guint keyval, Gdk::ModifierType state);
};

}  // namespace orvandel::interface::helpers
