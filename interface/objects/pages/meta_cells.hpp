#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

namespace Gtk {
class Entry;
class ListItemFactory;
class StringList;
class Widget;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::objects {

// Cells of a list page's column view that each edit one field of their row's meta object. A cell
// widget is made once per list item; binding keeps the row's MetaItem on the widget ("ListItem"),
// shows the value and only then connects the change handler, and unbinding disconnects it, so
// showing a value never writes it back. Every handler writes into the row's object and then calls
// `changed` (the page's make-dirty-and-event).
class MetaCells {
public:
  using Object = model::meta::MetaObject;
  using ObjectPtr = std::shared_ptr<Object>;
  using Changed = std::function<void()>;

  MetaCells() = delete;

  // The general form: `create` makes the widget; `show` sets it from the object; `connect` hooks its
  // change signals up to writing the object (and `changed`) and returns the connections. When the
  // object announces a change of a property named in `watch` (set elsewhere: a preset, a key
  // click), the cell shows it again with its handlers blocked.
  struct CellRecipe {
    std::function<Gtk::Widget*()> create;
    std::function<void(Gtk::Widget&, Object&)> show;
    std::function<std::vector<sigc::connection>(Gtk::Widget&, const ObjectPtr&)> connect;
    std::vector<std::string> watch;
  };
  static Glib::RefPtr<Gtk::ListItemFactory> make(CellRecipe recipe);

  // A text entry. With `on_icon` it gets the large-window icon, whose press calls on_icon.
  static Glib::RefPtr<Gtk::ListItemFactory> entry(std::function<std::string(Object&)> get,
                                                  std::function<void(Object&, const std::string&)> set, Changed changed,
                                                  std::function<void(Gtk::Entry&, const ObjectPtr&)> on_icon = {},
                                                  std::vector<std::string> watch = {});
  // One entry of a list of choices; a heading groups the choices after it and cannot be chosen.
  struct Choice {
    std::string text;
    bool heading = false;
  };
  // A text entry whose drop-down icon offers `choices` (read when it is pressed); choosing one
  // puts its text into the entry.
  static Glib::RefPtr<Gtk::ListItemFactory> entry_with_choices(std::function<std::string(Object&)> get,
                                                               std::function<void(Object&, const std::string&)> set,
                                                               Changed changed,
                                                               std::function<std::vector<Choice>()> choices,
                                                               std::vector<std::string> watch = {});
  // A switch.
  static Glib::RefPtr<Gtk::ListItemFactory> toggle(std::function<bool(Object&)> get,
                                                   std::function<void(Object&, bool)> set, Changed changed,
                                                   std::vector<std::string> watch = {});
  // A drop-down over the list that `list` gives for the row; a value the list lacks shows no
  // selection and stays stored until the user picks an entry.
  static Glib::RefPtr<Gtk::ListItemFactory> choice(std::function<Glib::RefPtr<Gtk::StringList>(Object&)> list,
                                                   std::function<std::string(Object&)> get,
                                                   std::function<void(Object&, const std::string&)> set,
                                                   Changed changed, std::vector<std::string> watch = {});

  // Pops a list of `choices` up under the entry; choosing one sets the entry's text.
  static void popup_choices(Gtk::Entry& entry, const std::vector<Choice>& choices);
  // The object a cell widget edits; null before its first binding.
  static ObjectPtr object_of(Gtk::Widget& widget);
  // The position of `text` in `list` (exact), or GTK_INVALID_LIST_POSITION.
  static unsigned position_of(const Glib::RefPtr<Gtk::StringList>& list, const std::string& text);
  // The text of the selected entry, or the empty text.
  static std::string selected_text(const Glib::RefPtr<Gtk::StringList>& list, unsigned position);

  static constexpr const char* ICON_TOOLTIP = "Click icon to edit it in the large window.";
};

}  // namespace orvandel::interface::objects
