#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

namespace Gtk {
class Entry;
class GestureClick;
class IconPaintable;
class ListItemFactory;
class StringList;
}  // namespace Gtk

namespace Pango {
class Layout;
}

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
  using Object = orvandel::model::meta::MetaObject;
  using ObjectPtr = std::shared_ptr<Object>;
  using Changed = std::function<void()>;

  MetaCells() = delete;

  // The general form: `create` makes the widget; `show` sets it from the object; `connect` hooks its
  // change signals up to writing the object (and `changed`) and returns the connections. When the
  // object announces a change of a property named in `watch` (set elsewhere: a preset, a key
  // click), the cell shows it again with its handlers blocked.
  //
  // With `text`, the cell is a MetaCell: it shows that text (and `icon`, whose click calls
  // `icon_pressed` on the editing widget), or with `check` a check box that is ticked when the text
  // is not empty, and makes the widget only when the user edits the cell; `clicked` runs on the
  // widget when a click started the edit.
  struct CellRecipe {
    std::function<Gtk::Widget*()> create;
    std::function<void(Gtk::Widget&, Object&)> show;
    std::function<std::vector<sigc::connection>(Gtk::Widget&, const ObjectPtr&)> connect;
    std::vector<std::string> watch;
    std::function<std::string(Object&)> text = {};
    const char* icon = nullptr;
    std::function<void(Gtk::Widget&)> icon_pressed = {};
    std::function<void(Gtk::Widget&)> clicked = {};
    bool check = false;
    // The widget takes the whole cell instead of being centred in it: a click target that shows
    // nothing on most rows.
    bool fill = false;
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
  // puts its text into the entry. With `completions`, what is typed at the end is completed from
  // them as it is typed, in any case, the completed part selected.
  static Glib::RefPtr<Gtk::ListItemFactory> entry_with_choices(std::function<std::string(Object&)> get,
                                                               std::function<void(Object&, const std::string&)> set,
                                                               Changed changed,
                                                               std::function<std::vector<Choice>()> choices,
                                                               std::vector<std::string> watch = {},
                                                               std::function<std::vector<Choice>()> completions = {});
  // A check button.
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

// A grid cell that shows its value as text until the user edits it (a click on it, or the keyboard
// focus moving in, as Tab does), then swaps in its editing widget, and back to text once the focus
// has left it: a grid shows hundreds of cells at once, and an editing widget costs several labels.
// The text is drawn by the cell itself, one widget in all. The editing widget is made at the first
// edit and kept, with its handlers, while the cell shows the same row, so that what a dialog opened
// from it writes later still reaches the row.
class MetaCell : public Gtk::Widget {
public:
  using Recipe = MetaCells::CellRecipe;

  explicit MetaCell(std::shared_ptr<const Recipe> recipe);
  ~MetaCell() override;

  // Swaps the editing widget in and gives it the keyboard; null while the cell shows no row.
  Gtk::Widget* begin_edit();
  // Shows the row's value as text again.
  void end_edit();
  bool editing() const { return m_editing; }
  // The editing widget, once made.
  Gtk::Widget* get_editor() const { return m_editor; }
  // The text shown while not editing; a check box's is empty or "1".
  const std::string& get_text() const { return m_text; }
  bool shows_check() const { return m_recipe->check; }

  // For the cell factory: the row shown, and showing its value again.
  void bind(const MetaCells::ObjectPtr& object);
  void unbind();
  void refresh();

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  bool grab_focus_vfunc() override;

private:
  void pressed(Gtk::GestureClick& gesture, double x, double y);
  void set_text(const std::string& text);
  Pango::Layout& layout() const;
  // The text's width and height laid out on one line, kept until the text changes.
  std::pair<int, int> text_size() const;
  void focus_moved();
  bool holds_focus() const;
  bool on_icon(double x) const;
  // Draws the icon `name` (looked up once) at (x, y) in the text's colour.
  void snapshot_icon(GtkSnapshot* snapshot, const char* name, float x, float y, const Gdk::RGBA& color);

  std::shared_ptr<const Recipe> m_recipe;
  std::string m_text;
  mutable Glib::RefPtr<Pango::Layout> m_layout;
  mutable std::optional<std::pair<int, int>> m_text_size;
  Glib::RefPtr<Gtk::IconPaintable> m_icon;
  Gtk::Widget* m_editor = nullptr;
  MetaCells::ObjectPtr m_object;
  std::vector<sigc::connection> m_connections;
  sigc::connection m_focus_watch;
  bool m_editing = false;
  // A press whose click runs at its release.
  bool m_click_pending = false;
};

}  // namespace orvandel::interface::objects
