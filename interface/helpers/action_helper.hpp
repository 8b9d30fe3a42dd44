#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/refptr.h>
#include <glibmm/variant.h>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace orvandel::interface::helpers {

// Actions and menus around the main window: change an action's state or sensitivity, activate
// "group.name", open links in another application, choose an image file, and build the encoding,
// language and tools menus.
class ActionHelper {
public:
  using GroupLookup = std::function<Glib::RefPtr<Gio::SimpleActionGroup>(const std::string&)>;
  using WindowSource = std::function<Gtk::Window*()>;

  ActionHelper() = delete;

  // The application's action groups by name (the action manager registers its lookup here).
  static void set_group_lookup(GroupLookup lookup);
  // The main window; by default the active window of the running Gtk::Application.
  static void set_main_window_source(WindowSource source);
  static Gtk::Window* main_window();

  // On the registered group; a group that is not registered is addressed on the main window.
  static void update_action_state(const std::string& group_name, const std::string& action_name,
                                  const Glib::VariantBase& value);
  static void update_action_sensitive(const std::string& group_name, const std::string& action_name, bool enabled);
  // Activates "group.action" on the main window, with a string parameter when one is given; a
  // failure is logged as a warning. True when an action ran.
  static bool activate_action(const std::string& group_name, const std::string& action_name,
                              const std::optional<std::string>& parameter = std::nullopt);
  static bool activate_action_simple(const std::string& fullname,
                                     const std::optional<std::string>& parameter = std::nullopt);
  static bool activate_action_variant(const std::string& group_name, const std::string& action_name,
                                      const Glib::VariantBase& parameter);

  // Only http, https and mailto URIs are handed to another application; anything else is refused
  // and logged. True when the launch was made.
  static bool open_with_default_app(const std::string& url);
  // Lets the user pick an image file (any letter case of .bmp, .png, .jpg, .jpeg) and stores its
  // path in the string property `property` of `target`. A failure or a dismissal is logged and
  // shown in an error box; the property stays as it was.
  static void load_image_file(Glib::ObjectBase& target, const std::string& property);
  // The same picker over the window of `parent`; `chosen` gets the path, or an empty text after a
  // failure or dismissal (which is reported as above).
  static void load_image_file(Gtk::Widget* parent, std::function<void(const std::string&)> chosen);

  static Glib::RefPtr<Gio::Menu> build_encoding_menu(const std::string& action_name, bool no_title);
  static Glib::RefPtr<Gio::Menu> build_language_menu(const std::string& action_name, bool no_title);
  // Rows of at least five columns: "-" in column 0 ends a section; else label (1), detailed action
  // (2), target format (3, empty for none) and target text (4).
  static Glib::RefPtr<Gio::Menu> build_tools_menu(const std::vector<std::vector<std::string>>& rows);
};

}  // namespace orvandel::interface::helpers
