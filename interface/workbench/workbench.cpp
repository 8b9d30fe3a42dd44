/*
 * Builds and runs the main window, a stack of pages of which one holds the workspaces as tabs. The
 * constructor loads the widgets and connects the signals; initialize must follow, to fill the
 * menus and apply the saved settings. Each new workspace is tracked in m_workspaces until it
 * reports that it has closed, and the tab actions work on the page whose menu was opened last.
 * Closing the window is a chain of asynchronous steps: ask about unsaved work, save, end the
 * sessions, save the layouts, then hide the window.
 */
#include "interface/workbench/workbench.hpp"
#include <giomm/themedicon.h>

#include <glib/gstdio.h>

#include <giomm/simpleaction.h>
#include <giomm/themedicon.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/builder.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/actions/core/actions_base.hpp"
#include "interface/app/app_database.hpp"
#include "interface/app/o_application.hpp"
#include "interface/business/app_version.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/business/subscribe_updater.hpp"
#include "interface/extensions/extension_manager.hpp"
#include "interface/extensions/graphical.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/style_sheet_gate.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workbench/connection_view.hpp"
#include "interface/workbench/home_view.hpp"
#include "interface/workbench/link_opener.hpp"
#include "interface/workspace/session_end.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/core/regular_file.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::workbench {

using vossa::foundation::LoggingService;

namespace {

constexpr int min_width = 896;
constexpr int min_height = 600;
// These values are stored in the settings and the maximized one is tested as a bit, so a changed
// number would misread states already saved.
constexpr int state_maximized = 2;
constexpr int state_fullscreen = 8;
constexpr const char* builtin_style_sheet = "/app/styles/stylesheet.css";

std::shared_ptr<setting::GeneralSetting> general() { return helpers::ServiceHelper::setting()->get_general(); }

// The result is borrowed from the builder, so something else, such as the widget tree, must hold
// the object once the builder is gone. The cast is unchecked: T has to match the object's class in
// the .ui file. A missing object throws here instead of giving a null pointer that fails later.
template <class T> T* object_of(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder->gobj(), id);
  if (!object) throw helpers::MissingWidget(std::string("missing object '") + id + "' in the .ui file");
  return reinterpret_cast<T*>(object);
}

// The tools of the open button's menu: icon, label, action; "-" separates sections.
struct Tool {
  const char* icon;
  const char* label;
  const char* action;
};
// N_ only marks the labels for translation; build_tools_menu translates them when it builds the
// menu.
const Tool tools[] = {
    {"orvandel-feature-transfer", N_("Transfer"), "tools.transfer"},
    {"-", "-", "-"},
    {"orvandel-feature-synchronization", N_("Data synchronization"), "tools.sync-data"},
    {"orvandel-feature-synchronization", N_("Structure synchronization"), "tools.sync-structure"},
};

// Items gather in the current section until a "-" closes it, and the append after the loop adds
// the last one. The table above gives two sections, of one item and of two.
Glib::RefPtr<Gio::Menu> build_tools_menu() {
  auto menu = Gio::Menu::create();
  auto section = Gio::Menu::create();
  for (const auto& tool : tools) {
    if (std::string(tool.icon) == "-") {
      menu->append_section(section);
      section = Gio::Menu::create();
      continue;
    }
    auto item = Gio::MenuItem::create(_(tool.label), tool.action);
    item->set_icon(Gio::ThemedIcon::create(tool.icon));
    section->append_item(item);
  }
  menu->append_section(section);
  return menu;
}

// Copies a resource of the bundle to a file.
bool save_resource_to_file(const char* resource, const std::string& path, std::string& failure) {
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(resource, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    failure = error->message;
    g_error_free(error);
    return false;
  }
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The contents go to a temporary file that is then renamed, so a failed write does not leave
  // half a file behind. error is still null here, because the lookup succeeded.
  bool ok = g_file_set_contents(path.c_str(), data, static_cast<gssize>(size), &error);
  g_bytes_unref(bytes);
  if (!ok) {
    failure = error->message;
    g_error_free(error);
  }
  return ok;
}

}  // namespace

Workbench::Workbench(app::OApplication& application) : m_application(application) {
  // The empty deleter makes this pointer a mere view: the application is owned elsewhere and must
  // outlive the window.
  set_application(Glib::RefPtr<Gtk::Application>(&application, [](Gtk::Application*) {}));
  set_show_menubar(false);
  set_title("Orvandel MySQL AI");
  set_icon_name("org.gnome.Orvandel");
  set_default_size(min_width, min_height);

  auto builder = helpers::create_builder("/app/gtk/workbench.ui");
  m_overlay = object_of<AdwToastOverlay>(builder, "overlay");
  m_navigation = &helpers::get_widget<Gtk::Stack>(builder, "navigation");
  m_header_main = &helpers::get_widget<Gtk::WindowHandle>(builder, "header_main");
  m_stack_header = &helpers::get_widget<Gtk::Stack>(builder, "stack_header");
  m_window_title = object_of<AdwWindowTitle>(builder, "window_title");
  m_menu_main = &helpers::get_widget<Gtk::MenuButton>(builder, "menu_main");
  m_stack_client = &helpers::get_widget<Gtk::Stack>(builder, "stack_client");
  m_welcome = object_of<AdwStatusPage>(builder, "welcome");
  m_view_client = object_of<AdwTabView>(builder, "view_client");
  m_split_button_open = object_of<AdwSplitButton>(builder, "split_button_open");
  m_main_menu = helpers::get_object<Gio::Menu>(builder, "main_menu");
  set_content(*Glib::wrap(GTK_WIDGET(m_overlay)));

  adw_window_title_set_title(m_window_title, get_title().c_str());
  adw_window_title_set_subtitle(m_window_title, _("SQL client and development environment for MySQL and MariaDB"));
  m_welcome_provider = Gtk::CssProvider::create();
  m_titlebar_provider = Gtk::CssProvider::create();

  m_connections = Gtk::make_managed<ConnectionView>(*this);
  m_navigation->add(*m_connections, "connections", _("Connections"));
  m_home = Gtk::make_managed<HomeView>(*this);
  m_navigation->add(*m_home, "home", _("Home center"));
  m_navigation->set_visible_child("workbench");

  // The pages push and pop like a navigation view: "navigation.push" with a page name, "navigation.pop".
  m_navigation_actions = Gio::SimpleActionGroup::create();
  auto push = Gio::SimpleAction::create("push", Glib::VariantType("s"));
  push->signal_activate().connect([this](const Glib::VariantBase& target) {
    m_navigation->set_visible_child(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get());
  });
  m_navigation_actions->add_action(push);
  m_navigation_actions->add_action("pop", [this] { m_navigation->set_visible_child("workbench"); });
  insert_action_group("navigation", m_navigation_actions);

  helpers::SignalGuard::connect(
      m_view_client, "setup-menu",
      [](AdwTabView*, AdwTabPage* page, gpointer self) { static_cast<Workbench*>(self)->setup_tab_menu(page); }, this);
  helpers::SignalGuard::connect(
      m_view_client, "close-page",
      [](AdwTabView* view, AdwTabPage* page, gpointer self) -> gboolean {
        auto* window = static_cast<Workbench*>(self);
        (void)window;
        auto* child = Glib::wrap(adw_tab_page_get_child(page));
        // A workspace decides itself (it may ask about unsaved pages) and ends the request.
        if (auto* workspace = dynamic_cast<workspace::Workspace*>(child)) workspace->try_close(page);
        else adw_tab_view_close_page_finish(view, page, TRUE);
        // The stop value keeps the tab view's default handler from finishing the close on its own,
        // before the workspace has decided.
        return GDK_EVENT_STOP;
      },
      this);
  helpers::SignalGuard::connect(
      m_view_client, "page-attached",
      [](AdwTabView* view, AdwTabPage*, int, gpointer self) {
        if (adw_tab_view_get_n_pages(view) > 0)
          static_cast<Workbench*>(self)->m_stack_header->set_visible_child("tabbar");
      },
      this);
  helpers::SignalGuard::connect(
      m_view_client, "page-detached",
      [](AdwTabView* view, AdwTabPage*, int, gpointer self) {
        if (adw_tab_view_get_n_pages(view) == 0)
          static_cast<Workbench*>(self)->m_stack_header->set_visible_child("titled");
      },
      this);

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(sigc::mem_fun(*this, &Workbench::on_key_pressed), false);
  add_controller(keys);

  // The updater is a singleton that can outlive this window, so the connection is kept for the
  // destructor to cut.
  m_announce = business::SubscribeUpdater::get_singleton().signal_announced().connect(
      sigc::mem_fun(*this, &Workbench::announce_version));
}

// The timer, the updater's signal and the tab view's handlers all hold a plain pointer to this
// window; one that fired after this point would reach a destroyed object.
Workbench::~Workbench() {
  m_update_timer.disconnect();
  m_announce.disconnect();
  if (m_view_client) g_signal_handlers_disconnect_by_data(m_view_client, this);
}

// Meant to run once after construction: it inserts into the loaded menu, so a second call would
// add the same entries again.
void Workbench::initialize() {
  auto connection_menu = app::AppDatabase::build_menu_structure("workbench.connection");
  auto help = Gio::Menu::create();
  help->append_submenu(_("Help"), app::AppDatabase::build_menu_help("app.website", false));
  // Position 1 counts the items of the menu as loaded, so Help goes in before New is put at the
  // front. With at least one item loaded, New ends at 0 and Help at 2; the other order would put
  // Help at 1, directly after New.
  m_main_menu->insert_section(1, help);
  m_main_menu->prepend_submenu(_("New"), connection_menu);
  m_menu_main->set_menu_model(m_main_menu);
  auto& add = m_connections->get_menu_button();
  add.set_menu_model(connection_menu);
  // Its tooltip would stay over the menu's first item while the menu is open.
  if (auto* menu = add.get_popover()) {
    menu->signal_show().connect([&add] { add.set_has_tooltip(false); });
    menu->signal_closed().connect([&add] { add.set_has_tooltip(true); });
  }

  load_window_position();
  adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                     static_cast<AdwColorScheme>(general()->get_color_scheme()));
  apply_style_sheet();
  update_style("welcome", general()->get_background_welcome());
  update_style("titlebar", general()->get_background_titlebar());
  update_style("connections", general()->get_background_connections());
  m_stack_header->set_visible_child("titled");

  m_connections->initialize();
  m_connections->scroll_to_page(general()->get_starter_page());
  if (general()->get_check_updates_on_startup()) {
    // Runs once, ten seconds after the start, because the callback returns false. The connection
    // is kept so that the destructor can cancel a check still waiting.
    m_update_timer = Glib::signal_timeout().connect(
        [this] {
          version_update_check();
          return false;
        },
        10000);
  }
  adw_split_button_set_menu_model(m_split_button_open, G_MENU_MODEL(build_tools_menu()->gobj()));
  m_home->initialize();
  // With no workspace open yet, the saved connections are what the user wants first.
  m_navigation->set_visible_child("connections");
}

// Picks the sheet in three steps: the built-in one if the theme folder neither exists nor can be
// made, the user's file if there is one, otherwise a fresh copy of the built-in sheet, which the
// user can then edit. from_file records the outcome, and a failed step is logged without stopping
// the start.
void Workbench::apply_style_sheet() {
  m_style_sheet = Gtk::CssProvider::create();
  std::string theme = Glib::build_filename(m_application.get_profile(), "Profile", "Theme");
  std::string file = Glib::build_filename(theme, "stylesheet.css");
  bool from_file = false;
  // g_mkdir makes only the last folder of the path, so the "Profile" folder above it must already
  // exist.
  if (!Glib::file_test(theme, Glib::FileTest::IS_DIR) && g_mkdir(theme.c_str(), 0755) != 0) {
    LoggingService::error(nullptr, "Failed to create theme folder: %s", g_strerror(errno));
  } else if (Glib::file_test(file, Glib::FileTest::EXISTS)) {
    from_file = true;
  } else {
    std::string failure;
    from_file = save_resource_to_file(builtin_style_sheet, file, failure);
    if (!from_file) LoggingService::error(nullptr, "Failed to copy style sheet: %s", failure.c_str());
  }
  // The user's sheet is read through the file gate: a pipe or a device put in its place would hold
  // the start for ever. So would one it imports or draws, which the toolkit reads by its name: a
  // sheet that names anything but the program's resources is not loaded. What cannot be read is
  // left where it is, and the built-in sheet serves.
  try {
    if (from_file) {
      const std::string text = ::orvandel::model::core::RegularFile::read(file);
      const std::string outside = helpers::StyleSheetGate::named_outside(text);
      // Throwing here leads to the same fallback as a file that fails to load. The name is cut to
      // 200 bytes to keep the log line short.
      if (!outside.empty())
        throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_PERM,
                          file + " names what the program does not read: " + outside.substr(0, 200));
      m_style_sheet->load_from_data(text);
    } else {
      m_style_sheet->load_from_resource(builtin_style_sheet);
    }
  } catch (const Glib::Error& error) {
    LoggingService::error(nullptr, "Failed to load style sheet: %s", error.what());
    // Only after a failed user file: when the built-in sheet was the one that failed, loading it
    // again would change nothing.
    if (from_file) m_style_sheet->load_from_resource(builtin_style_sheet);
  }
  Gtk::StyleContext::add_provider_for_display(get_display(), m_style_sheet, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// chosen is "none", empty, or CSS declarations. "none" takes the class off the widget. An empty
// choice, or one whose picture fails to load, drops the provider but keeps the class, so the style
// sheet's own rules for it apply. Anything else becomes a rule: "color: red" for the titlebar
// gives ".titlebar { color: red }".
void Workbench::update_style(const std::string& view_name, const std::string& chosen) {
  bool none = g_ascii_strcasecmp(chosen.c_str(), "none") == 0;
  // A background picture goes to the toolkit as the bytes the file gate read and measured: named
  // by its file, the toolkit would read it whole and decode it however large, or wait on a pipe.
  std::string style;
  try {
    if (!none) style = helpers::StyleSheetGate::with_pictures_inlined(chosen);
  } catch (const Glib::Error& error) {
    LoggingService::error(nullptr, "Failed to load the %s background: %s", view_name.c_str(), error.what());
  }
  auto apply = [&](Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& provider, const char* css_class) {
    auto context = widget.get_style_context();
    if (none) {
      widget.remove_css_class(css_class);
      return;
    }
    if (style.empty()) {
      context->remove_provider(provider);
    } else {
      provider->load_from_data(std::string(".") + css_class + " { " + style + " }");
      // A provider on a widget's own context styles that widget and not its children.
      context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    if (!widget.has_css_class(css_class)) widget.add_css_class(css_class);
  };
  if (view_name == "titlebar") {
    apply(*m_header_main, m_titlebar_provider, "titlebar");
    apply(m_connections->get_header(), m_titlebar_provider, "titlebar");
    apply(m_home->get_header(), m_titlebar_provider, "titlebar");
  } else if (view_name == "welcome") {
    apply(*Glib::wrap(GTK_WIDGET(m_welcome)), m_welcome_provider, "welcome");
  } else if (view_name == "connections") {
    // style is empty for "none" as well as for an empty or failed choice, so the word itself is
    // passed on to let the view tell them apart.
    m_connections->update_iconic_style(none ? chosen : style);
  }
  queue_draw();
}

void Workbench::load_window_position() {
  // A saved maximized state wins over the saved size. The full-screen value 8 has no bit in common
  // with 2, so after it the window opens at its saved size.
  if (general()->get_window_state() & state_maximized) {
    maximize();
    return;
  }
  // Smaller saved values are raised to the minimum: 700 by 800 becomes 896 by 800.
  set_default_size(std::max(general()->get_window_width(), min_width),
                   std::max(general()->get_window_height(), min_height));
}

void Workbench::save_window_position() {
  // The default size follows the user's resizing and leaves out the window's shadow.
  int width = 0, height = 0;
  get_default_size(width, height);
  general()->set_window_width(width);
  general()->set_window_height(height);
  int state = 0;
  if (is_fullscreen()) state = state_fullscreen;
  else if (is_maximized()) state = state_maximized;
  general()->set_window_state(state);
}

// The position is saved before going full screen, so the settings hold the earlier state. Leaving
// reads it back, and a window that was maximized before is maximized again.
void Workbench::toggle_fullscreen() {
  if (is_fullscreen()) {
    unfullscreen();
    load_window_position();
  } else {
    save_window_position();
    fullscreen();
  }
}

bool Workbench::on_key_pressed(guint keyval, guint, Gdk::ModifierType state) {
  const auto modifiers = Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                         Gdk::ModifierType::SUPER_MASK;
  // Only these four modifiers are compared, so F11 still works with Caps Lock on, while Shift+F11
  // is treated like any other key.
  if (keyval != GDK_KEY_F11 || (state & modifiers) != Gdk::ModifierType()) {
    // With the keyboard on no widget (the one that had it went away), the page in front answers.
    auto* workspace = gtk_root_get_focus(GTK_ROOT(gobj())) ? nullptr : get_workspace();
    return workspace && workspace->offer_key_to_page(keyval, state);
  }
  toggle_fullscreen();
  // The window state changes asynchronously: the action follows the request.
  bool now = !is_fullscreen();
  if (auto map = workbench_actions())
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(map->lookup_action("fullscreen")))
      action->set_state(Glib::Variant<bool>::create(now));
  return true;
}

// Opens a workspace in a new, selected tab. The tab view holds the widget; m_workspaces only
// tracks it, until signal_closed takes it out. Both connection and server may be null: without a
// server no title or icon is taken over, and without a connection neither the tree nor the saved
// layout is loaded.
workspace::Workspace& Workbench::create_workspace(std::shared_ptr<vossa::contracts::database::IConnection> connection,
                                                  std::shared_ptr<model::setting::Server> server,
                                                  const std::string& folder) {
  m_stack_header->set_visible_child("tabbar");
  m_stack_client->set_visible_child("tabview");
  auto* workspace = Gtk::make_managed<workspace::Workspace>();
  m_workspaces.push_back(workspace);
  AdwTabPage* page = adw_tab_view_append(m_view_client, GTK_WIDGET(workspace->gobj()));
  GIcon* icon = g_themed_icon_new("orvandel");
  adw_tab_page_set_icon(page, icon);
  g_object_unref(icon);
  adw_tab_page_set_title(page, _("Untitled"));
  workspace->set_tab_view(m_view_client, page);
  workspace->signal_closed().connect([this, workspace] { on_workspace_closed(workspace); });
  adw_tab_view_set_selected_page(m_view_client, page);
  workspace->set_folder(folder);
  if (server) {
    workspace->set_title(server->get_title());
    // The icon name needs the provider in lower case: "MySQL" gives "orvandel-server-mysql".
    gchar* provider = g_ascii_strdown(server->get_provider().c_str(), -1);
    workspace->set_icon(std::string("orvandel-server-") + provider);
    g_free(provider);
  }
  // Bound to its connection, the workspace builds its tree, then reopens its last pages.
  if (connection)
    workspace->build_repository_async(connection, [workspace](const auto& result) {
      try {
        workspace->build_repository_finish(result);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to bind the workspace: %s", error.what());
      }
      workspace->load_layout_async([](const auto&) {});
    });
  // Extensions may change the object tree's menu before it shows.
  auto& tree = workspace->get_repository_pane();
  tree.signal_popup_menu().connect([this, &tree](Gtk::PopoverMenu* menu) {
    if (auto* extensions = m_application.get_extensions())
      extensions->get_ext_iface().signal_hook_popup_menu().emit(&tree, menu);
  });
  // Comes last so that an extension receives a workspace that already has its tab, folder and
  // title. Its tree may still be loading, since the binding above runs asynchronously.
  if (auto* extensions = m_application.get_extensions())
    extensions->get_ext_iface().signal_hook_workspace().emit(workspace);
  return *workspace;
}

std::vector<contracts::ide::IWorkspace*> Workbench::get_workspaces() {
  return {m_workspaces.begin(), m_workspaces.end()};
}

Gtk::Widget* Workbench::get_tabs() { return Glib::wrap(GTK_WIDGET(m_view_client)); }

// Null when no workspace is open, no tab is selected, or the selected tab holds some other widget,
// which the cast filters out.
workspace::Workspace* Workbench::get_workspace() {
  if (m_workspaces.empty()) return nullptr;
  AdwTabPage* page = adw_tab_view_get_selected_page(m_view_client);
  if (!page) return nullptr;
  return dynamic_cast<workspace::Workspace*>(Glib::wrap(adw_tab_page_get_child(page)));
}

Gtk::Widget* Workbench::get_current_worksheet() {
  auto* workspace = get_workspace();
  auto* sheet = workspace ? workspace->get_worksheet() : nullptr;
  return dynamic_cast<objects::Worksheet*>(sheet);
}

// Forgets the workspace by its pointer alone, without touching the object. Testing both counts
// shows the welcome page whether or not the last tab has left the view by now.
void Workbench::on_workspace_closed(workspace::Workspace* page) {
  std::erase(m_workspaces, page);
  if (m_workspaces.empty() || adw_tab_view_get_n_pages(m_view_client) == 0)
    m_stack_client->set_visible_child("welcome");
}

// An empty tag asks for the workspace area, which is shown only if there is a workspace; otherwise
// the current page stays.
void Workbench::update_starter(const std::string& tag) {
  if (!tag.empty()) {
    m_navigation->set_visible_child(tag);
  } else if (!m_workspaces.empty()) {
    m_navigation->set_visible_child("workbench");
  }
}

std::string Workbench::get_visible_page() const { return m_navigation->get_visible_child_name(); }

// The tab view signals this with the page when its menu opens and with null when it closes;
// m_menu_page remembers the page for the tab actions.
void Workbench::setup_tab_menu(AdwTabPage* page) {
  m_menu_page = page;
  if (!page) return;
  bool pinned = adw_tab_page_get_pinned(page);
  int position = adw_tab_view_get_page_position(m_view_client, page);
  int count = adw_tab_view_get_n_pages(m_view_client);
  bool left = false;
  // Pinned tabs stand before all others, so the left neighbour is enough to tell whether there is
  // an unpinned tab on that side. With tabs P, A, B and only P pinned, A gives false and B gives
  // true.
  if (!pinned && position > 0) left = !adw_tab_page_get_pinned(adw_tab_view_get_nth_page(m_view_client, position - 1));
  bool right = position < count - 1;
  auto group = workbench_actions();
  if (!group) return;
  auto enable = [&](const char* name, bool enabled) {
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(group->lookup_action(name)))
      action->set_enabled(enabled);
  };
  enable("tab_pin", !pinned);
  enable("tab_unpin", pinned);
  enable("tab_close_active", !pinned);
  enable("tab_close_left", left);
  enable("tab_close_right", right);
  enable("tab_close_others", left || right);
  enable("tab_close_all", left || right);
}

// The tab actions work on the tab whose menu was opened, which need not be the selected one, and
// do nothing without it.
void Workbench::action_tab_pin() {
  if (m_menu_page) adw_tab_view_set_page_pinned(m_view_client, m_menu_page, TRUE);
}

void Workbench::action_tab_unpin() {
  if (m_menu_page) adw_tab_view_set_page_pinned(m_view_client, m_menu_page, FALSE);
}

void Workbench::action_tab_close_active() {
  if (m_menu_page) adw_tab_view_close_page(m_view_client, m_menu_page);
}

void Workbench::action_tab_close_others() {
  if (m_menu_page) adw_tab_view_close_other_pages(m_view_client, m_menu_page);
}

void Workbench::action_tab_close_left() {
  if (m_menu_page) adw_tab_view_close_pages_before(m_view_client, m_menu_page);
}

void Workbench::action_tab_close_right() {
  if (m_menu_page) adw_tab_view_close_pages_after(m_view_client, m_menu_page);
}

void Workbench::action_tab_close_all() {
  if (!m_menu_page) return;
  // The local keeps the page fixed even if m_menu_page is reset meanwhile. This tab goes last,
  // because the two calls before it measure from its position.
  AdwTabPage* page = m_menu_page;
  adw_tab_view_close_pages_before(m_view_client, page);
  adw_tab_view_close_pages_after(m_view_client, page);
  adw_tab_view_close_page(m_view_client, page);
}

// Returning true holds the window open while the questions and saves run asynchronously;
// save_layouts hides it at the end. One unsaved workspace is enough to ask, and the question
// covers them all. Once m_closing is set, a further request passes.
bool Workbench::on_close_request() {
  if (m_closing) return false;
  for (auto* workspace : m_workspaces) {
    if (workspace->get_dirty()) {
      close_confirm();
      return true;
    }
  }
  shutdown_sequence();
  return true;
}

void Workbench::close_confirm() {
  GtkWidget* dialog = adw_message_dialog_new(GTK_WINDOW(gobj()), _("Do you want to save workspace changes?"),
                                             workspace::Workspace::save_on_close_note());
  adw_message_dialog_add_responses(ADW_MESSAGE_DIALOG(dialog), "cancel", _("_Cancel"), "discard", _("_Discard"), "save",
                                   _("_Save"), nullptr);
  adw_message_dialog_set_response_appearance(ADW_MESSAGE_DIALOG(dialog), "discard", ADW_RESPONSE_DESTRUCTIVE);
  adw_message_dialog_set_response_appearance(ADW_MESSAGE_DIALOG(dialog), "save", ADW_RESPONSE_SUGGESTED);
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "save");
  // Escape gives "cancel", which on_close_answer ignores, so the window stays open.
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "cancel");
  helpers::SignalGuard::connect<&Workbench::on_close_answer>(dialog, "response", this);
  gtk_window_present(GTK_WINDOW(dialog));
}

// "discard" goes straight to the shut-down, "save" gathers the unsaved workspaces and saves them
// first, and other answers do nothing.
void Workbench::on_close_answer(AdwMessageDialog*, const char* response, gpointer self) {
  auto* window = static_cast<Workbench*>(self);
  std::string answer = response ? response : "";
  if (answer == "discard") {
    window->shutdown_sequence();
  } else if (answer == "save") {
    auto dirty = std::make_shared<std::vector<workspace::Workspace*>>();
    std::vector<objects::Worksheet*> server;
    for (auto* workspace : window->m_workspaces) {
      if (!workspace->get_dirty()) continue;
      dirty->push_back(workspace);
      for (auto* page : workspace->get_server_edits()) server.push_back(page);
    }
    if (server.empty()) {
      window->save_workspaces(dirty, 0, false);
      return;
    }
    // The closing question saves what the application keeps; a page whose save would write to the
    // server does so only when the user says so, and its edits are dropped otherwise.
    workspace::Workspace::ask_server_edits_async(*window, server, [window, dirty](const std::string& server_answer) {
      if (server_answer == "write") window->save_workspaces(dirty, 0, true);
      else if (server_answer == "drop") window->save_workspaces(dirty, 0, false);
    });
  }
}

// Saves one workspace at a time: each callback calls the method again with the next index. With
// two in the list it runs for 0, 1 and 2, and the last call, equal to the size, starts the
// shut-down.
void Workbench::save_workspaces(std::shared_ptr<std::vector<workspace::Workspace*>> pending, std::size_t index,
                                bool server_edits) {
  if (index == pending->size()) {
    shutdown_sequence();
    return;
  }
  (*pending)[index]->save_pages_async(server_edits, [this, pending, index, server_edits](const auto&) {
    save_workspaces(pending, index + 1, server_edits);
  });
}

void Workbench::shutdown_sequence() {
  // The chain works on a copy of the list, so its indices stay valid if m_workspaces changes
  // between the steps.
  end_sessions(std::make_shared<std::vector<workspace::Workspace*>>(m_workspaces), 0);
}

// The same kind of chain as save_workspaces, except that a refusal at one workspace stops it: the
// next step is not called and the window stays open. An empty list goes straight on to the
// layouts.
void Workbench::end_sessions(std::shared_ptr<std::vector<workspace::Workspace*>> pending, std::size_t index) {
  if (index == pending->size()) {
    save_layouts(pending, 0);
    return;
  }
  auto* workspace = (*pending)[index];
  // The question is asked in front of the workspace it is about.
  if (workspace->get_tab()) adw_tab_view_set_selected_page(m_view_client, workspace->get_tab());
  workspace::SessionEnd::ask_async(*this, workspace->get_connection(), workspace->get_title(),
                                   [this, pending, index](bool go_on) {
                                     if (go_on) end_sessions(pending, index + 1);
                                   });
}

void Workbench::save_layouts(std::shared_ptr<std::vector<workspace::Workspace*>> pending, std::size_t index) {
  if (index < pending->size()) {
    (*pending)[index]->save_layout_async([this, pending, index](const auto&) { save_layouts(pending, index + 1); });
    return;
  }
  // Reached only after the last layout callback, so the connections stay open while layouts are
  // saved. The position is read while the window is still shown, and m_closing is set before
  // hiding so that a close request from then on is let through.
  close_connections();
  save_window_position();
  m_closing = true;
  // Hiding the last window ends the application, whose shut-down writes the settings.
  hide();
}

void Workbench::close_connections() { business::ConnectionManager::get_singleton().close(); }

void Workbench::version_update_check() {
  auto& updater = business::SubscribeUpdater::get_singleton();
  updater.update_version([this] {
    auto& updater = business::SubscribeUpdater::get_singleton();
    auto version = updater.get_version();
    // No known version or a policy of 0 means nothing to do, 1 asks the user through a toast, and
    // any other value calls update_instance at once.
    if (!version || version->policy == 0) return;
    if (version->policy == 1) show_update_toast();
    else updater.update_instance();
  });
}

void Workbench::show_update_toast() {
  AdwToast* toast = adw_toast_new("");
  GtkWidget* title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 5);
  gtk_box_append(GTK_BOX(title), gtk_image_new_from_icon_name("dialog-information-symbolic"));
  gtk_box_append(GTK_BOX(title),
                 gtk_label_new(_("New version is available, would you like to update to the latest version?")));
  adw_toast_set_custom_title(toast, title);
  adw_toast_set_button_label(toast, _("_Update"));
  adw_toast_set_action_name(toast, "workbench.update");
  adw_toast_set_timeout(toast, 5);
  adw_toast_overlay_add_toast(m_overlay, toast);
}

void Workbench::on_announce_clicked(AdwToast*, gpointer link) { LinkOpener::open(*static_cast<std::string*>(link)); }

// Runs when the handler is dropped, for instance with its toast, and ends the life of the string
// made in announce_version.
void Workbench::free_link(gpointer link, GClosure*) { delete static_cast<std::string*>(link); }

// Null when there is no action manager or no "workbench" group, so callers test the result first.
Glib::RefPtr<Gio::ActionMap> Workbench::workbench_actions() const {
  auto* manager = m_application.get_action();
  auto* group = manager ? manager->find("workbench") : nullptr;
  return group ? std::static_pointer_cast<Gio::ActionMap>(group->get_group()) : nullptr;
}

void Workbench::announce_version(const std::string& version, const std::string& page) {
  // The link is opened by the user's browser on request; nothing is downloaded or run here.
  // A toast's title is markup; the version comes from the network.
  AdwToast* toast =
      adw_toast_new(Glib::Markup::escape_text(Glib::ustring::compose(_("Orvandel %1 is available"), version)).c_str());
  adw_toast_set_button_label(toast, _("_Download page"));
  // A timeout of 0 keeps the toast until it is dismissed.
  adw_toast_set_timeout(toast, 0);
  // The click comes after this call has returned, so the handler needs its own copy of the
  // address.
  auto* link = new std::string(page);
  helpers::SignalGuard::connect(
      toast, "button-clicked", [](AdwToast* sender, gpointer target) { on_announce_clicked(sender, target); }, link,
      &Workbench::free_link, GConnectFlags(0));
  adw_toast_overlay_add_toast(m_overlay, toast);
}

}  // namespace orvandel::interface::workbench
