/*
 * Fills the "workbench" group with the commands of the main window. The constructor only registers
 * handlers; each one that needs the window asks window() for it when it runs, so the group can be
 * built before a manager or a window exists. Tab and page commands pass straight on to the window,
 * the two toggles also write the resulting state back to their action, and update, preferences and
 * about have methods of their own. Preferences keeps its open dialog as data on the window's
 * GObject, which is how a second request finds it.
 */
#include "interface/actions/core/workbench_actions.hpp"

#include <adwaita.h>
#include <curl/curl.h>
#include <gtksourceview/gtksource.h>
#include <json-glib/json-glib.h>
#include <libpanel.h>
#include <libsoup/soup.h>
#include <mariadb/mariadb_version.h>
#include <openssl/opensslv.h>
#include <pango/pango.h>

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/app/o_application.hpp"
#include "interface/business/subscribe_updater.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"
#include "orvandel/config.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions::core {

WorkbenchActions::WorkbenchActions() {
  m_name = "workbench";
  m_title = _("Workbench");
  m_description = _("Workbench actions");
  add_with_parameter("connection", "s", [this](const Glib::VariantBase& parameter) {
    auto* w = window();
    // GTK looks for "starter.new" on the window and its ancestors, not on its children, and
    // returns false when nothing there answers to it. The parameter is passed on unchanged. A
    // missing window ends in the same warning.
    if (!w || !gtk_widget_activate_action_variant(GTK_WIDGET(w->gobj()), "starter.new",
                                                  const_cast<GVariant*>(parameter.gobj())))
      vossa::foundation::LoggingService::warning(nullptr, "Failed to activate action: %s", "starter.new");
  });
  add("tab_new", [this] {
    if (auto* w = window()) w->update_starter("connections");
  });
  add("tab_pin", [this] {
    if (auto* w = window()) w->action_tab_pin();
  });
  add("tab_unpin", [this] {
    if (auto* w = window()) w->action_tab_unpin();
  });
  add("tab_close_active", [this] {
    if (auto* w = window()) w->action_tab_close_active();
  });
  add("tab_close_others", [this] {
    if (auto* w = window()) w->action_tab_close_others();
  });
  add("tab_close_left", [this] {
    if (auto* w = window()) w->action_tab_close_left();
  });
  add("tab_close_right", [this] {
    if (auto* w = window()) w->action_tab_close_right();
  });
  add("tab_close_all", [this] {
    if (auto* w = window()) w->action_tab_close_all();
  });
  add("about", [this] { action_about(); });
  add("home", [this] {
    if (auto* w = window()) w->update_starter("home");
  });
  add_toggle("layout", false, [this] {
    // Zen mode belongs to a workspace; without one the state stays off.
    auto* w = window();
    auto* workspace = w ? w->get_workspace() : nullptr;
    // What toggle_layout returns becomes the action's state, so the menu's check mark follows the
    // workspace rather than the number of activations.
    bool zen = workspace ? workspace->toggle_layout() : false;
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(m_group->lookup_action("layout")))
      action->set_state(Glib::Variant<bool>::create(zen));
  });
  add_toggle("fullscreen", false, [this] {
    auto* w = window();
    if (!w) return;
    // Read before the toggle, because GTK only asks the window system for full screen and
    // is_fullscreen can still give the old answer just afterwards. The new state is therefore the
    // opposite of this one: false here sets the action to true.
    bool was = w->is_fullscreen();
    w->toggle_fullscreen();
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(m_group->lookup_action("fullscreen")))
      action->set_state(Glib::Variant<bool>::create(!was));
  });
  add("update", [this] { action_update(); });
  add("preferences", [this] { action_preferences(); });
}

// Null until a manager is set, and null again when the application has no main window, so callers
// check the result each time instead of keeping it.
workbench::Workbench* WorkbenchActions::window() const {
  return m_manager ? m_manager->get_app().get_workbench() : nullptr;
}

void WorkbenchActions::action_update() {
  auto& updater = business::SubscribeUpdater::get_singleton();
  // With a version already at hand the update goes ahead at once; otherwise update_version is
  // called first and update_instance is left to its callback.
  if (updater.get_version()) {
    updater.update_instance();
    return;
  }
  // The callback captures nothing and fetches the singleton again, so it does not depend on this
  // group being alive when it runs.
  updater.update_version([] { business::SubscribeUpdater::get_singleton().update_instance(); });
}

void WorkbenchActions::action_preferences() {
  auto* w = window();
  auto settings = helpers::ServiceHelper::setting();
  if (!w || !settings) return;
  // One preferences window per main window: asking again brings that window's one forward.
  static constexpr const char* open_key = "orvandel-preferences";
  // The data slot holds a plain void pointer, so the cast must name exactly the type that was
  // stored below. A null slot means that no dialog is open and a new one is built.
  if (auto* open = static_cast<setting::PreferencesDialog*>(g_object_get_data(G_OBJECT(w->gobj()), open_key))) {
    open->present();
    return;
  }
  auto* dialog = new setting::PreferencesDialog(settings);
  if (auto* manager = m_manager) {
    // The preferences receive a name, title, description and action group for each registered
    // group, in the manager's order. Without a manager the dialog still opens, only without these
    // groups.
    std::vector<setting::PreferencesDialog::ActionGroupInfo> groups;
    for (const auto& [name, group] : manager->get_actions())
      groups.push_back({name, group->get_title(), group->get_description(), group->get_group()});
    // The empty deleter makes a reference that does not own the application: dropping the last
    // copy leaves the application alone, which would otherwise be released by a dialog that never
    // held it.
    dialog->set_action_groups(Glib::RefPtr<Gtk::Application>(&manager->get_app(), [](Gtk::Application*) {}),
                              std::move(groups));
  }
  dialog->set_modal(true);
  dialog->signal_background_changed().connect(
      [w](const std::string& view, const std::string& style) { w->update_style(view, style); });
  // Stored without a destroy function, so the window neither owns nor deletes the dialog. The slot
  // has to be emptied by hand, which the hide handler below does; a stale pointer would be
  // presented on the next request.
  g_object_set_data(G_OBJECT(w->gobj()), open_key, dialog);
  // The window may be gone by the time the dialog hides. The weak reference then yields null and
  // the handler leaves the slot alone, instead of touching a destroyed object.
  helpers::WeakObject<Gtk::Widget> owner(Glib::RefPtr<Gtk::Widget>(w, [](Gtk::Widget*) {}));
  dialog->signal_hide().connect([owner] {
    if (auto window = owner.get()) g_object_set_data(G_OBJECT(window->gobj()), open_key, nullptr);
  });
  // Shown last, once the slot and the hide handler are in place, so that hiding the dialog cannot
  // go unnoticed.
  helpers::present_owned(dialog, w);
}

void WorkbenchActions::action_about() {
  auto* w = window();
  if (!w) return;
  const char* name = "Orvandel MySQL AI";
  std::string lang = "en";
  // The loop runs through the whole list, so one entry that starts with "zh_" in upper or lower
  // case is enough, wherever it stands. A list such as zh_CN, zh, C gives "zh"; one without such
  // an entry keeps "en".
  for (const gchar* const* l = g_get_language_names(); l && *l; ++l)
    if (g_ascii_strncasecmp(*l, "zh_", 3) == 0) lang = "zh";
  std::string site = "https://orvandel.org";
  std::string debug = Glib::ustring::compose("%1 %2\n", name, config::version);
  // The string is newly allocated, or null when the system does not tell its name; "Linux" then
  // takes its place, and g_free accepts the null.
  gchar* os = g_get_os_info(G_OS_INFO_KEY_PRETTY_NAME);
  debug += std::string(_("Platform\n")) + "  " + (os ? os : "Linux") + "\n";
  g_free(os);
  debug += std::string(_("Compiler\n")) + "  GCC " + __VERSION__ + "\n  C++ " + std::to_string(__cplusplus) + "\n";
  debug += _("Core libraries\n");
  auto line = [&](const char* library, const std::string& version) {
    debug += std::string("  ") + library + " " + version + "\n";
  };
  auto three = [](unsigned a, unsigned b, unsigned c) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
  };
  // GLib, libcurl, libsoup, pango, GTK and libadwaita report the library loaded at run time.
  // OpenSSL, JSON-GLib, libpanel, GtkSourceView and the MariaDB connector are macros from their
  // headers, so they show what the program was built against.
  line("GLib", three(glib_major_version, glib_minor_version, glib_micro_version));
  line("OpenSSL", OPENSSL_VERSION_TEXT);
  line("JSON-GLib", JSON_VERSION_S);
  line("libcurl", curl_version_info(CURLVERSION_NOW)->version);
  line("libsoup", three(soup_get_major_version(), soup_get_minor_version(), soup_get_micro_version()));
  line("pango", pango_version_string());
  line("GTK", three(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()));
  line("libadwaita", three(adw_get_major_version(), adw_get_minor_version(), adw_get_micro_version()));
  line("libpanel", three(PANEL_MAJOR_VERSION, PANEL_MINOR_VERSION, PANEL_MICRO_VERSION));
  line("GtkSourceView", three(GTK_SOURCE_MAJOR_VERSION, GTK_SOURCE_MINOR_VERSION, GTK_SOURCE_MICRO_VERSION));
  debug +=
      std::string(_("Database libraries\n  ")) + "MariaDB Connector/C " + std::string(MARIADB_PACKAGE_VERSION) + "\n";

  // GTK owns a toplevel window and destroys it on closing, so no pointer is kept; unlike the
  // preferences, each request makes a new window.
  GtkWidget* about = adw_about_window_new();
  gtk_window_set_transient_for(GTK_WINDOW(about), GTK_WINDOW(w->gobj()));
  gtk_window_set_modal(GTK_WINDOW(about), TRUE);
  gtk_window_set_title(GTK_WINDOW(about), Glib::ustring::compose(_("About %1"), name).c_str());
  AdwAboutWindow* a = ADW_ABOUT_WINDOW(about);
  adw_about_window_set_application_name(a, name);
  adw_about_window_set_application_icon(a, "org.gnome.Orvandel");
  adw_about_window_set_comments(a, _("SQL client and development environment for MySQL and MariaDB"));
  adw_about_window_set_developer_name(a, "Pellwick");
  adw_about_window_set_copyright(a, "© Pellwick and the Orvandel authors");
  adw_about_window_set_version(a, config::version);
  adw_about_window_set_license_type(a, GTK_LICENSE_CUSTOM);
  // These pages live at the root of the site for English and under "/zh" for Chinese, whereas the
  // documentation and licence links below carry the language in both cases, as "/en/" or "/zh/".
  std::string base = site + (lang == "zh" ? "/zh" : "");
  adw_about_window_set_website(a, (base + "/").c_str());
  adw_about_window_set_support_url(a, (base + "/support/").c_str());
  adw_about_window_set_issue_url(a, (base + "/issues/new").c_str());
  std::string documentation = Glib::ustring::compose("%1/%2/document/", site, lang);
  std::string eula = site + "/" + lang + "/eula.html";
  std::string third = site + "/" + lang + "/third-party.html";
  adw_about_window_add_link(a, _("Documentation"), documentation.c_str());
  adw_about_window_add_link(a, _("Orvandel's End User License Agreement"), eula.c_str());
  adw_about_window_add_link(a, _("Third-party libraries and their licenses"), third.c_str());
  // A custom licence text is read as markup, which makes the address a link that can be clicked.
  // %1 appears twice, once as the target and once as the visible text.
  adw_about_window_add_legal_section(a, _("Orvandel's End User License Agreement"), nullptr, GTK_LICENSE_CUSTOM,
                                     Glib::ustring::compose("<a href=\"%1\">%1</a>", eula).c_str());
  adw_about_window_add_legal_section(a, _("Third-party libraries and their licenses"), nullptr, GTK_LICENSE_CUSTOM,
                                     Glib::ustring::compose("<a href=\"%1\">%1</a>", third).c_str());
  adw_about_window_set_debug_info(a, debug.c_str());
  gtk_window_present(GTK_WINDOW(about));
}

}  // namespace orvandel::interface::actions::core
