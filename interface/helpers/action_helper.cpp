/*
 * Reaches the application's actions by name and builds the menus that carry them. Two replaceable
 * functions, kept in function-local statics, find an action group and the main window. State and
 * sensitivity changes go to a registered group and to the window only when there is none, while
 * activation goes through the window and ends in one helper that manages the parameter. The image
 * picker answers later through a callback, so objects are held by hand until then. The menu
 * builders return new menus and keep none of them.
 */
#include "interface/helpers/action_helper.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::helpers {

namespace {

using vossa::foundation::LoggingService;

ActionHelper::GroupLookup& group_lookup() {
  static ActionHelper::GroupLookup lookup;
  return lookup;
}

ActionHelper::WindowSource& window_source() {
  static ActionHelper::WindowSource source;
  return source;
}

// Null when no lookup is registered or the lookup finds no such group; the update methods take
// that as the sign to try the main window.
Glib::RefPtr<Gio::SimpleActionGroup> find_group(const std::string& name) {
  return group_lookup() ? group_lookup()(name) : nullptr;
}

// Takes a fresh floating parameter or a borrowed one alike: ref_sink claims the first and adds a
// reference to the second, and the unref below balances either. This happens even without a
// window, so an unused parameter is still freed.
bool activate(const std::string& name, GVariant* parameter) {
  auto* window = ActionHelper::main_window();
  if (parameter) g_variant_ref_sink(parameter);
  const bool done = window && gtk_widget_activate_action_variant(GTK_WIDGET(window->gobj()), name.c_str(), parameter);
  if (parameter) g_variant_unref(parameter);
  if (!done) LoggingService::warning(nullptr, "Failed to activate action: %s", name.c_str());
  return done;
}

// The new variant is floating and is left for activate() to claim. No value gives null, an action
// without parameter, while an empty text still gives a string parameter.
GVariant* string_parameter(const std::optional<std::string>& parameter) {
  return parameter ? g_variant_new_string(parameter->c_str()) : nullptr;
}

// The target is the item's own value: the menu marks the item whose target equals the action's
// current state, so that state must be a string as well.
Glib::RefPtr<Gio::MenuItem> check_item(const std::string& label, const std::string& action, const std::string& target) {
  auto item = Gio::MenuItem::create(label, "");
  item->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(target));
  item->set_attribute_value("role", Glib::Variant<Glib::ustring>::create("check"));
  return item;
}

// The three sections of the encoding and language menus.
Glib::RefPtr<Gio::Menu> sectioned(const std::string& title, bool no_title, const Glib::RefPtr<Gio::Menu>& first,
                                  const Glib::RefPtr<Gio::Menu>& common, const std::string& more_label,
                                  const std::vector<std::pair<std::string, Glib::RefPtr<Gio::Menu>>>& groups) {
  auto more = Gio::Menu::create();
  for (const auto& [name, menu] : groups) more->append_submenu(name, menu);
  auto more_section = Gio::Menu::create();
  more_section->append_submenu(more_label, more);
  auto menu = Gio::Menu::create();
  menu->append_section(no_title ? Glib::ustring() : Glib::ustring(title), first);
  menu->append_section(common);
  menu->append_section(more_section);
  return menu;
}

// Finds the menu of a group or adds an empty one at the end. The returned pointer shares the
// stored menu, so items appended through it land in the group.
Glib::RefPtr<Gio::Menu> group_in(std::vector<std::pair<std::string, Glib::RefPtr<Gio::Menu>>>& groups,
                                 const std::string& name) {
  for (auto& [each, menu] : groups)
    if (each == name) return menu;
  groups.emplace_back(name, Gio::Menu::create());
  return groups.back().second;
}

}  // namespace

void ActionHelper::set_group_lookup(GroupLookup lookup) { group_lookup() = std::move(lookup); }

void ActionHelper::set_main_window_source(WindowSource source) { window_source() = std::move(source); }

// A registered source has the last word, even when it returns null. Otherwise the cast gives null
// if there is no default application or it is not a Gtk one, so callers must check.
Gtk::Window* ActionHelper::main_window() {
  if (window_source()) return window_source()();
  auto application = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
  return application ? application->get_active_window() : nullptr;
}

void ActionHelper::update_action_state(const std::string& group_name, const std::string& action_name,
                                       const Glib::VariantBase& value) {
  if (auto group = find_group(group_name)) {
    // An action the group lacks is passed over; the window is not tried, since the group itself
    // was found.
    if (group->has_action(action_name)) group->change_action_state(action_name, value);
    return;
  }
  auto* window = main_window();
  // A plain Gtk window is no action group; only one that implements the interface, such as an
  // application window, can take the request.
  if (window && G_IS_ACTION_GROUP(window->gobj()))
    g_action_group_change_action_state(G_ACTION_GROUP(window->gobj()), (group_name + "." + action_name).c_str(),
                                       const_cast<GVariant*>(value.gobj()));
}

void ActionHelper::update_action_sensitive(const std::string& group_name, const std::string& action_name,
                                           bool enabled) {
  if (auto group = find_group(group_name)) {
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(group->lookup_action(action_name)))
      action->set_enabled(enabled);
    return;
  }
  if (auto* window = main_window())
    gtk_widget_action_set_enabled(GTK_WIDGET(window->gobj()), (group_name + "." + action_name).c_str(), enabled);
}

bool ActionHelper::activate_action(const std::string& group_name, const std::string& action_name,
                                   const std::optional<std::string>& parameter) {
  return activate(group_name + "." + action_name, string_parameter(parameter));
}

bool ActionHelper::activate_action_simple(const std::string& fullname, const std::optional<std::string>& parameter) {
  return activate(fullname, string_parameter(parameter));
}

bool ActionHelper::activate_action_variant(const std::string& group_name, const std::string& action_name,
                                           const Glib::VariantBase& parameter) {
  return activate(group_name + "." + action_name, const_cast<GVariant*>(parameter.gobj()));
}

// The scheme is compared in lower case, so "HTTPS" passes like "https"; a text without a scheme
// leaves it empty and is refused, as is "file".
bool ActionHelper::open_with_default_app(const std::string& url) {
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  const std::string lower = scheme ? std::string(Glib::ustring(scheme).lowercase()) : std::string();
  g_free(scheme);
  if (lower != "http" && lower != "https" && lower != "mailto") {
    LoggingService::warning(nullptr, "open url failed: %s", url.c_str());
    return false;
  }
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  if (!launched) LoggingService::warning(nullptr, "open url failed: %s", url.c_str());
  return launched;
}

void ActionHelper::load_image_file(Glib::ObjectBase& target, const std::string& property) {
  // Target is held until the picker answers.
  GObject* held = G_OBJECT(g_object_ref(target.gobj()));
  // The callback gives back the reference taken above, so it must run exactly once; the overload
  // below calls it once per answer, whatever the outcome. A target that is no widget makes the
  // cast null, and the picker gets no parent.
  load_image_file(dynamic_cast<Gtk::Widget*>(&target), [held, property](const std::string& path) {
    if (!path.empty()) g_object_set(held, property.c_str(), path.c_str(), nullptr);
    g_object_unref(held);
  });
}

void ActionHelper::load_image_file(Gtk::Widget* parent, std::function<void(const std::string&)> chosen) {
  FilePicker::Request request{FilePicker::Mode::OPEN,
                              _("Open file"),
                              _("Open"),
                              {{_("All images files"), {"*.bmp", "*.png", "*.jpg", "*.jpeg"}},
                               {_("BMP - Windows Bitmap"), {"*.bmp"}},
                               {_("PNG - Portable Network Graphics"), {"*.png"}},
                               {_("JPG/JPEG - JPEG Images"), {"*.jpg", "*.jpeg"}}},
                              FilePicker::special_dir(G_USER_DIRECTORY_PICTURES)};
  // The parent is held until the picker answers.
  GtkWidget* held = parent ? GTK_WIDGET(g_object_ref(parent->gobj())) : nullptr;
  FilePicker::open(parent, request, [held, chosen = std::move(chosen)](const FilePicker::Answer& answer) {
    if (answer.outcome == FilePicker::Outcome::CHOSEN) {
      if (chosen) chosen(answer.file->get_path());
    } else {
      // Dismissing the picker is reported as a failure too.
      LoggingService::error(nullptr, "Failed to open the file: %s", answer.message.c_str());
      dialogs::MessageBox::error(held ? Glib::wrap(held) : nullptr,
                                 Glib::ustring::compose(_("Failed to open the file: %1"), answer.message), "");
      if (chosen) chosen("");
    }
    // Last, because the message box and the callback may still need the parent.
    if (held) g_object_unref(held);
  });
}

// Sorts the library's encodings into three places: UTF-8 first, the listed charsets next, and the
// rest in one submenu per encoding name. A charset "ISO-8859-15" named "Western" thus ends up in
// "Western" under "More encoding".
Glib::RefPtr<Gio::Menu> ActionHelper::build_encoding_menu(const std::string& action_name, bool no_title) {
  static const std::vector<std::string> common_charsets = {"UTF-16BE", "UTF-16LE", "GB18030", "GBK", "GB2312"};
  GSList* all = gtk_source_encoding_get_all();
  std::vector<const GtkSourceEncoding*> encodings;
  for (GSList* each = all; each; each = each->next)
    encodings.push_back(static_cast<const GtkSourceEncoding*>(each->data));
  // Only the list is ours to free; the encodings in it belong to the library, so the pointers kept
  // above stay valid.
  g_slist_free(all);
  // Stable, so charsets that share a name keep the library's order within their submenu.
  std::stable_sort(encodings.begin(), encodings.end(), [](auto* a, auto* b) {
    return std::string(gtk_source_encoding_get_name(a)) < gtk_source_encoding_get_name(b);
  });
  auto first = Gio::Menu::create();
  auto common = Gio::Menu::create();
  std::vector<std::pair<std::string, Glib::RefPtr<Gio::Menu>>> groups;
  for (auto* encoding : encodings) {
    const std::string name = gtk_source_encoding_get_name(encoding);
    const std::string charset = gtk_source_encoding_get_charset(encoding);
    auto item = check_item(name + " (" + charset + ")", action_name, charset);
    if (g_ascii_strcasecmp(charset.c_str(), "UTF-8") == 0) first->append_item(item);
    else if (std::count(common_charsets.begin(), common_charsets.end(),
                        std::string(Glib::ustring(charset).uppercase())))
      common->append_item(item);
    else group_in(groups, name)->append_item(item);
  }
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return sectioned(_("Text encoding"), no_title, first, common, _("More encoding"), groups);
}

// Places languages much as the encoding menu does, with "stdsql" first, the listed ids next and
// the others by their section. These groups are not sorted: a section stands where its first
// language turned up.
Glib::RefPtr<Gio::Menu> ActionHelper::build_language_menu(const std::string& action_name, bool no_title) {
  static const std::vector<std::string> common_ids = {"JSON", "XML", "HTML", "YAML", "MARKDOWN"};
  GtkSourceLanguageManager* manager = gtk_source_language_manager_get_default();
  auto first = Gio::Menu::create();
  auto common = Gio::Menu::create();
  std::vector<std::pair<std::string, Glib::RefPtr<Gio::Menu>>> groups;
  for (const gchar* const* id = gtk_source_language_manager_get_language_ids(manager); id && *id; ++id) {
    GtkSourceLanguage* language = gtk_source_language_manager_get_language(manager, *id);
    if (!language || gtk_source_language_get_hidden(language)) continue;
    auto item = check_item(gtk_source_language_get_name(language), action_name, *id);
    if (g_ascii_strcasecmp(*id, "stdsql") == 0) first->append_item(item);
    else if (std::count(common_ids.begin(), common_ids.end(), std::string(Glib::ustring(*id).uppercase())))
      common->append_item(item);
    else group_in(groups, gtk_source_language_get_section(language))->append_item(item);
  }
  return sectioned(_("Highlight language"), no_title, first, common, _("More language"), groups);
}

Glib::RefPtr<Gio::Menu> ActionHelper::build_tools_menu(const std::vector<std::vector<std::string>>& rows) {
  auto menu = Gio::Menu::create();
  auto section = Gio::Menu::create();
  // Adds the current section only if it has items, so separators at the start, at the end or in a
  // row leave no empty section. A new one must follow, because the menu goes on using the old.
  auto close_section = [&] {
    if (section->get_n_items() > 0) menu->append_section(section);
    section = Gio::Menu::create();
  };
  for (const auto& row : rows) {
    // A separator needs its five columns too, or it is skipped like any short row.
    if (row.size() < 5) continue;
    if (row[0] == "-") {
      close_section();
      continue;
    }
    auto item = Gio::MenuItem::create(row[1], "");
    if (row[3].empty()) {
      item->set_action(row[2]);
    } else {
      // The target is the text read as a value of the row's type; a plain text for type "s".
      GVariant* target = nullptr;
      // G_VARIANT_TYPE demands a valid type string, so this test must come first. Type "i" with
      // the text "5" gives the number 5; type "s" takes the text as it is, without quotes.
      if (g_variant_type_string_is_valid(row[3].c_str())) {
        const GVariantType* type = G_VARIANT_TYPE(row[3].c_str());
        target = g_variant_type_equal(type, G_VARIANT_TYPE_STRING)
                     ? g_variant_new_string(row[4].c_str())
                     : g_variant_parse(type, row[4].c_str(), nullptr, nullptr, nullptr);
      }
      // The target is null for an invalid type or a text that does not parse; the item is then
      // kept, without target.
      if (target) item->set_action_and_target(row[2], Glib::VariantBase(g_variant_ref_sink(target)));
      else item->set_action(row[2]);
    }
    section->append_item(item);
  }
  close_section();
  return menu;
}

}  // namespace orvandel::interface::helpers
