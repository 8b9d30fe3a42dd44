/*
 * Runs the application from command line options through startup and activation to shutdown.
 * Startup picks a profile folder, loads settings and servers from it, opens the log, then sets the
 * language and registers pages and menus; later steps use the paths and services set by earlier
 * ones. Folder and file failures do not stop the start: they are kept and shown on the first
 * window. Each activation opens a new window with fresh command groups, while earlier windows stay
 * alive. Shutdown saves what the user changed, then closes connections, the log and the libraries.
 */
#include "interface/app/o_application.hpp"
#include <glibmm/fileutils.h>

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>

#include <adwaita.h>
#include <curl/curl.h>
#include <glib/gi18n.h>
#include <glib/gstdio.h>
#include <gtksourceview/gtksource.h>
#include <libintl.h>
#include <libpanel.h>

#include <giomm/file.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/builder.h>
#include <gtkmm/icontheme.h>

#include "interface/actions/core/action_manager.hpp"
#include "interface/app/app_database.hpp"
#include "interface/app/features.hpp"
#include "interface/app/sandbox_profile.hpp"
#include "interface/business/subscribe_analytics.hpp"
#include "interface/business/subscribe_updater.hpp"
#include "interface/dialogs/handler_failures.hpp"
#include "interface/editor/highlight_languages.hpp"
#include "interface/extensions/extension_manager.hpp"
#include "interface/helpers/app_icons.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/user_folders.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/button_names.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/page_registry.hpp"
#include "orvandel/config.hpp"
#include "vossa/contracts/crypto/iasymmetric_cipher.hpp"
#include "vossa/contracts/crypto/isymmetric_cipher.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/crypto/open_ssl_asymmetric_cipher.hpp"
#include "vossa/supports/crypto/open_ssl_symmetric_cipher.hpp"
#include "vossa/supports/log/log_manager.hpp"
#include "vossa/transform/work_folder.hpp"

namespace orvandel::interface::app {

using helpers::ServiceHelper;
using vossa::foundation::LoggingService;
using vossa::foundation::Services;

namespace {

// Also names the portable profile folder, with a dot in front, so changing it would make
// choose_profile() look for a different folder.
constexpr const char* application_id = "org.gnome.Orvandel";
constexpr const char* application_title = helpers::UserFolders::TITLE;

// Returns true when the folder exists and is writable or has just been made; `failure` is set only
// when it returns false. If a regular file occupies the path, the directory test fails, the
// creation throws and the message comes from there.
bool make_folder(const std::string& path, bool with_parents, std::string& failure) {
  if (Glib::file_test(path, Glib::FileTest::IS_DIR)) {
    if (g_access(path.c_str(), W_OK) == 0) return true;
    // Saved at once, because the translation and formatting calls below may overwrite errno.
    const int code = errno;
    failure = Glib::ustring::compose(_("The folder %1 cannot be written: %2"), Glib::filename_display_name(path),
                                     g_strerror(code));
    return false;
  }
  try {
    // Without `with_parents` the parent has to exist already, otherwise the creation fails.
    auto folder = Gio::File::create_for_path(path);
    if (with_parents) folder->make_directory_with_parents();
    else folder->make_directory();
    return true;
  } catch (const Glib::Error& error) {
    failure = error.what();
    return false;
  }
}

}  // namespace

// The settings store an index into this table, so entries may be added at the end but not
// reordered. Index 0 is the empty entry, which apply_language() takes as the system's language.
const std::array<const char*, 5> OApplication::LOCALES = {"", "en_US", "zh_CN", "zh_Hans", "zh_Hant"};

OApplication& OApplication::get_singleton() {
  // The initialiser runs once, on the first call, so later calls get the same object.
  static OApplication* application = [] {
    auto* created = new OApplication();
    // The launcher borrows the object; it lives as long as the process.
    created->reference();
    return created;
  }();
  return *application;
}

OApplication::OApplication() : AdwApplicationBase(application_id, Gio::Application::Flags::NONE) {
  // Options are answered before registration, so --help and --version need no display.
  add_main_option_entry(OptionType::BOOL, "version", 'v', _("Print the version and quit"));
  set_option_context_summary(_("A desktop client and development environment for MySQL and MariaDB servers."));
  // Returning -1 lets the normal start go on, while 0 ends the process with success. The final
  // `false` connects the handler ahead of the default one.
  signal_handle_local_options().connect(
      [](const Glib::RefPtr<Glib::VariantDict>& options) {
        if (!options->contains("version")) return -1;
        std::printf("%s %s\n", config::program_name, config::version);
        return 0;
      },
      false);
}

OApplication::~OApplication() = default;

// Has to be called before startup, which reads the home to choose the profile and to find the
// translations and icons. A later change does not move a profile already chosen.
void OApplication::set_app_home(const std::string& home) {
  if (home == m_app_home) return;
  m_app_home = home;
}

void OApplication::update_cursor(Gtk::Widget& widget, const char* name) {
  // A null name logs a critical message and leaves the cursor as it is.
  g_return_if_fail(name != nullptr);
  widget.set_cursor(Glib::ustring(name));
}

// on_startup() calls this before it first asks ServiceHelper for the settings. The two setting
// classes are registered as their own implementation, the ciphers and the log manager behind
// interfaces.
void OApplication::register_service_classes() {
  Services::initialize();
  Services::register_type<vossa::contracts::crypto::ISymmetricCipher,
                          vossa::supports::crypto::OpenSSLSymmetricCipher>();
  Services::register_type<vossa::contracts::crypto::IAsymmetricCipher,
                          vossa::supports::crypto::OpenSSLAsymmetricCipher>();
  Services::register_type<vossa::contracts::log::ILogManager, vossa::supports::log::LogManager>();
  Services::register_type<setting::UserSetting, setting::UserSetting>();
  Services::register_type<setting::ServerSetting, setting::ServerSetting>();
  g_debug("Service class have registered.");
}

// A home of `/opt/app` gives `/opt/app/.org.gnome.Orvandel`. That folder is used if it already
// exists, or if the marker file `.profile-in-place` lies in the home; otherwise the user's
// settings folder is. With an empty home the path would be relative to the working directory, so
// the test for it comes first.
std::string OApplication::choose_profile(const std::string& app_home) {
  std::string portable = Glib::build_filename(app_home, std::string(".") + application_id);
  if (!app_home.empty() &&
      (Glib::file_test(Glib::build_filename(app_home, ".profile-in-place"), Glib::FileTest::EXISTS) ||
       Glib::file_test(portable, Glib::FileTest::EXISTS)))
    return portable;
  return helpers::UserFolders::settings();
}

namespace {

// Copies a file of an earlier version's folders to where it goes now, once; the old one stays.
void adopt_file(const std::string& from, const std::string& to) {
  // An existing target wins, so a file the user has changed since is not replaced by the old one.
  // This is also what makes it harmless to run at each start.
  if (!Glib::file_test(from, Glib::FileTest::IS_REGULAR) || Glib::file_test(to, Glib::FileTest::EXISTS)) return;
  try {
    // Made for the owner alone. The result is not tested, because a missing folder makes the copy
    // below fail, and that is logged.
    g_mkdir_with_parents(Glib::path_get_dirname(to).c_str(), 0700);
    Gio::File::create_for_path(from)->copy(Gio::File::create_for_path(to), Gio::File::CopyFlags::NONE);
  } catch (const Glib::Error& error) {
    g_warning("Failed to copy %s: %s", from.c_str(), error.what());
  }
}

}  // namespace

std::string OApplication::cache_folder() const {
  // A portable profile keeps its cache inside itself, so the whole profile can be moved as one
  // folder; the standard profile uses the user's cache folder.
  return m_profile == helpers::UserFolders::settings() ? helpers::UserFolders::cache()
                                                       : Glib::build_filename(m_profile, "Cache");
}

// Has to run before the settings are loaded, or the first start would read no file and go on with
// defaults. A portable profile is left alone.
void OApplication::adopt_earlier_settings() const {
  // An earlier version kept the settings file in the data home.
  if (m_profile == helpers::UserFolders::settings())
    adopt_file(Glib::build_filename(helpers::UserFolders::data(), "orvandel.json"),
               Glib::build_filename(m_profile, "orvandel.json"));
}

void OApplication::adopt_earlier_profile() const {
  // An earlier version kept the Profile folder in the user-data folder.
  const std::string earlier = Glib::build_filename(m_document, "Profile");
  // When the user-data folder is the profile itself, both paths are equal and there is nothing to
  // copy.
  const std::string profile = Glib::build_filename(m_profile, "Profile");
  if (earlier == profile) return;
  // Needs `m_document`, so it can run only once the settings are loaded, yet before the servers
  // are read from the new place.
  for (const char* name : {"servers.json", "shortcut.json", "intellisense.json", "snippets.json"})
    adopt_file(Glib::build_filename(earlier, name), Glib::build_filename(profile, name));
  adopt_file(Glib::build_filename(earlier, "Theme", "stylesheet.css"),
             Glib::build_filename(profile, "Theme", "stylesheet.css"));
}

// The order matters throughout. Services come before settings, the profile before anything that
// builds a path from it, and the log folder before the log. The language is set before pages and
// menus are registered, because they translate their labels at that moment.
void OApplication::on_startup() {
  AdwApplicationBase::on_startup();
  // A failing handler costs the user the action, not the program and what is open in it.
  dialogs::report_handler_failures();
  // Buttons showing an icon alone are read out by name, not by type.
  widgets::ButtonNames::install();
  register_service_classes();

  m_profile = choose_profile(m_app_home);
  std::string failure;
  // A profile that cannot be used does not end the start: reading and adopting settings is
  // skipped, the defaults stay, and the reason is kept for show_setting_notice().
  bool profile_ready = make_folder(m_profile, true, failure);
  if (!profile_ready) {
    LoggingService::error(nullptr, failure);
    m_folder_failure = failure;
  }
  if (profile_ready) adopt_earlier_settings();
  auto settings = ServiceHelper::setting();
  // Kept aside because the file log is not open yet; it is written once LoggingService is
  // initialised.
  std::string load_failure;
  if (profile_ready) {
    try {
      settings->load(Glib::build_filename(m_profile, "orvandel.json"));
    } catch (const Glib::Error& error) {
      // A first run has no file yet; that is no failure worth a log line.
      if (Glib::file_test(settings->get_file().get_path(), Glib::FileTest::EXISTS)) load_failure = error.what();
    }
  }
  auto storage = settings->get_storage();
  // Empty settings get their defaults here. The data folder comes first, since the default log
  // folder is `logs` inside it.
  if (storage->get_user_data().empty()) storage->set_user_data(helpers::UserFolders::data());
  if (storage->get_user_logs().empty()) storage->set_user_logs(Glib::build_filename(storage->get_user_data(), "logs"));
  m_document = storage->get_user_data();
  if (profile_ready) adopt_earlier_profile();
  // The first start has no log folder yet: the file log opens into it right after.
  std::string logs_failure;
  if (!make_folder(storage->get_user_logs(), true, logs_failure)) {
    g_warning("%s", logs_failure.c_str());
    // Only the first folder failure is kept, so a broken profile is not hidden by the log folder
    // failing after it.
    if (m_folder_failure.empty()) m_folder_failure = logs_failure;
  }

  // The slice size is computed in 64 bits, so large settings do not wrap.
  auto logging = settings->get_logging();
  std::int64_t max_size = static_cast<std::int64_t>(logging->get_file_size_max()) * 1048576;
  // The setting counts mebibytes: 10 becomes 10485760 bytes. Zero is raised to one mebibyte, so
  // the log does not get a limit of no bytes at all.
  if (max_size == 0) max_size = 1048576;
  int level = logging->get_logger_level();
  // Brings a level outside 0 to 2, such as from an edited settings file, back to 0 before the cast
  // to the enumeration.
  if (level < 0 || level > 2) level = 0;
  LoggingService::initialize(application_title, static_cast<vossa::contracts::log::LogLevel>(level),
                             storage->get_user_logs(), max_size);
  if (!load_failure.empty()) LoggingService::error(nullptr, load_failure);

  auto general = settings->get_general();
  auto servers = ServiceHelper::servers();
  // The limits for favourite and recent servers are set before the list is loaded.
  servers->initialize(static_cast<int>(general->get_favorite()), static_cast<int>(general->get_recent()));
  const std::string servers_path = Glib::build_filename(m_profile, "Profile", "servers.json");
  try {
    servers->load(servers_path);
  } catch (const Glib::Error& error) {
    // A missing file is normal on a first run and stays silent; only a file that exists and cannot
    // be loaded is logged.
    if (Glib::file_test(servers_path, Glib::FileTest::EXISTS)) LoggingService::error(nullptr, error.what());
  }

  g_message("\napp home dir: %s\nuser data dir: %s\napp data dir: %s", m_app_home.c_str(), m_document.c_str(),
            m_profile.c_str());
  prepare_folders();
  SandboxProfile::ensure();
  apply_language();
  build_filters();
  start_feed_refresh();
  LoggingService::info(nullptr, "app startup and initialize.");

  adw_init();
  panel_init();
  gtk_source_init();
  // The page kinds are known before the first window.
  Features::register_page_types(workspace::PageRegistry::get_default());
  Features::register_preferences_sections();
  // Widgets answer their keys as the accelerators bind them now.
  helpers::KeyActions::set_bindings([this](const std::string& name) {
    std::vector<std::string> accels;
    for (const auto& accel : get_accels_for_action(name)) accels.push_back(accel);
    return accels;
  });
  editor::HighlightLanguages::ensure_search_path();
  curl_global_init(CURL_GLOBAL_ALL);

  // Without a display there is no icon theme to extend, so this part is skipped instead of
  // dereferencing null.
  if (auto display = Gdk::Display::get_default()) {
    auto theme = Gtk::IconTheme::get_for_display(display);
    if (!m_app_home.empty()) theme->add_search_path(Glib::build_filename(m_app_home, "icons"));
    helpers::ensure_app_icons();
  }
  install_menu();
}

void OApplication::prepare_folders() {
  std::string failure;
  // Parents come before children: `Theme` is made without parents and relies on `Profile` from the
  // entry before. Folders that already exist and are writable pass, so this can run at each start.
  const std::pair<std::string, bool> folders[] = {
      {cache_folder(), true},
      {m_document, true},
      {Glib::build_filename(m_profile, "Profile"), false},
      {Glib::build_filename(m_profile, "Profile", "Theme"), false},
  };
  for (const auto& [path, with_parents] : folders) {
    if (!make_folder(path, with_parents, failure)) {
      LoggingService::error(nullptr, "creating data folder failed: %s\n", failure.c_str());
      if (m_folder_failure.empty()) m_folder_failure = failure;
      // The first failure ends the whole method, so the work folder below is neither set nor
      // swept.
      return;
    }
  }
  // What a synchronisation keeps on the side goes to the cache folder; what runs before left there
  // and no running program owns is removed.
  vossa::transform::WorkFolder::set(cache_folder());
  vossa::transform::WorkFolder::sweep();
}

void OApplication::apply_language() {
  unsigned index = ServiceHelper::setting()->get_general()->get_user_locale();
  // An index past the table means the system's language.
  const char* entry = index < LOCALES.size() ? LOCALES[index] : "";
  if (*entry) {
    // Index 2 gives `zh_CN` and so `zh_CN.UTF-8`. The environment variable is set as well, so that
    // code and child processes reading LC_ALL see the same choice as the C locale.
    std::string name = std::string(entry) + ".UTF-8";
    std::setlocale(LC_ALL, name.c_str());
    Glib::setenv("LC_ALL", name, true);
  } else {
    std::setlocale(LC_ALL, "");
  }
  std::string catalogues = Glib::build_filename(m_app_home, "share", "locale");
  bindtextdomain("orvandel", catalogues.c_str());
  // GTK expects UTF-8 text, so translations are converted to it whatever the locale's own encoding
  // is.
  bind_textdomain_codeset("orvandel", "UTF-8");
  textdomain("orvandel");
}

void OApplication::build_filters() {
  m_filters = Gio::ListStore<Gtk::FileFilter>::create();
  for (const auto& filter : helpers::FilePicker::sql_filters())
    m_filters->append(helpers::FilePicker::make_filter(filter));
}

void OApplication::start_feed_refresh() {
  auto& updater = business::SubscribeUpdater::get_singleton();
  // The cache folder and the address are set before update_timeline() is called, which is given
  // the stored time of the last download.
  updater.initialize(cache_folder());
  auto general = ServiceHelper::setting()->get_general();
  updater.set_service_url(general->get_update_url());
  updater.update_timeline(general->get_broadcasting(), [general](bool downloaded) {
    // The time moves on only after a download that succeeded; a failed one leaves the old time in
    // the settings. It is kept in UTC, so a change of time zone does not shift it, and reaches the
    // file when shutdown saves the settings.
    if (downloaded) general->set_broadcasting(Glib::DateTime::create_now_utc());
  });
}

void OApplication::install_menu() {
  Glib::RefPtr<Gio::Menu> menubar;
  try {
    auto builder = Gtk::Builder::create_from_resource("/app/gtk/app_menu.ui");
    menubar = builder->get_object<Gio::Menu>("menubar");
  } catch (const Glib::Error&) {
  }
  // A resource that cannot be loaded and one without a `menubar` object both end here. The
  // application then goes on without a menu bar.
  if (!menubar) {
    LoggingService::warning(nullptr, "Failed to load database menu");
    return;
  }
  // The resource supplies the middle of the menu bar: Help goes behind its entries and Connection
  // in front of them.
  menubar->append_submenu(_("Help"), AppDatabase::build_menu_help("app.website", true));
  menubar->prepend_submenu(_("Connection"), AppDatabase::build_menu_structure("app.connection"));
  set_menubar(menubar);
  LoggingService::info(nullptr, "app load menu.");
}

// The window stays owned by the application; the result is null until the first activation.
contracts::ide::IWorkbench* OApplication::get_workbench2() { return m_workbench.get(); }

// Can run more than once in a process, for instance when the program is launched again while it is
// running, and makes another window each time.
void OApplication::on_activate() {
  AdwApplicationBase::on_activate();
  business::SubscribeAnalytics::report("app_startup", "/timeline", "timeline");

  auto window = std::make_unique<workbench::Workbench>(*this);
  // The old window is moved aside before the assignment below, which would otherwise destroy it
  // while it may still be open. `m_workbench` is thus the newest window.
  if (m_workbench) m_earlier_windows.push_back(std::move(m_workbench));
  m_workbench = std::move(window);
  m_workbench->initialize();
  m_workbench->present();

  // The groups insert themselves into the window made above.
  m_action = std::make_unique<actions::core::ActionManager>(*this);
  // The built-in groups are registered before the user's shortcuts are read, so the actions are
  // there when the shortcuts are loaded.
  m_action->register_builtin();
  m_action->load_shortcut();

  m_extensions = std::make_unique<extensions::ExtensionManager>(*this);
  LoggingService::info(nullptr, "app activate.");
  show_setting_notice();
}

// Runs at the end of activation, when the settings, the servers and the shortcuts have all been
// loaded and their files can have something to report.
void OApplication::show_setting_notice() {
  // A settings file that could not be read, or a home whose folders cannot be used, is told about
  // once, on the first window.
  std::string notice;
  if (!m_folder_failure.empty() && m_workbench) {
    notice = Glib::ustring::compose(_("Settings, connections and logs will not be kept: %1"), m_folder_failure);
    // Cleared once it is in the text, so a second activation does not show it again.
    m_folder_failure.clear();
  }
  if (const std::string settings = ServiceHelper::setting()->get_file().take_notice(); !settings.empty())
    notice += (notice.empty() ? "" : "\n\n") + settings;
  // Each further message is set off by a blank line, but only if there is text before it. The
  // action manager is tested because its file can be asked only once it exists.
  for (const std::string& more : {ServiceHelper::servers()->get_file().take_notice(),
                                  m_action ? m_action->get_file().take_notice() : std::string()})
    if (!more.empty()) notice += (notice.empty() ? "" : "\n\n") + more;
  if (notice.empty() || !m_workbench) return;
  // The newest window is the parent, so the dialog stays above it.
  GtkWidget* box = adw_message_dialog_new(GTK_WINDOW(m_workbench->gobj()), _("Settings"), notice.c_str());
  adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(box), "close", _("_Close"));
  gtk_window_present(GTK_WINDOW(box));
}

// Saving comes before tearing down: shortcuts are written while the action manager exists, and a
// failure to save the settings is logged before the log closes. The managers are tested for null
// because the application can end without having been activated.
void OApplication::on_shutdown() {
  if (m_action) m_action->save_shortcut();
  // Removes the callback set at startup, which captures this object, so widgets no longer ask it
  // for accelerators.
  helpers::KeyActions::set_bindings({});
  if (m_extensions) m_extensions->shutdown();
  workbench::Workbench::close_connections();
  // The application and provider snippet sets outlive every connection: written last.
  intellisense::DataHostManager::get_singleton().shutdown();
  try {
    ServiceHelper::setting()->save();
  } catch (const Glib::Error&) {
    LoggingService::error(nullptr, "Failed to save user setting.");
  }
  LoggingService::info(nullptr, "app shutdown.");
  LoggingService::shutdown();
  gtk_source_finalize();
  // Balances the global initialisation made in on_startup(), after the connections have been
  // closed.
  curl_global_cleanup();
  AdwApplicationBase::on_shutdown();
}

}  // namespace orvandel::interface::app
