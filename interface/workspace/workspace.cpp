/*
 * The widget of one connection's workspace: it builds the toolbar and wires together the dock,
 * page book, layout keeper, page closer and status bar, to which most methods only pass their call
 * on. It starts without a connection; build_repository_async supplies one, fills the rest of the
 * toolbar and loads the object tree. Closing runs from try_close through the page closer's
 * questions to close_now, which stops timers, closes pages and gives the connection back. Work
 * that comes back later is held off by m_cancellable and by stop_work.
 */
#include "interface/workspace/workspace.hpp"

#include <adwaita.h>
#include <libpanel.h>

#include <giomm/themedicon.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include "interface/business/connection_manager.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/app_icons.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workspace/layout_keeper.hpp"
#include "interface/workspace/page_book.hpp"
#include "interface/workspace/page_closer.hpp"
#include "interface/workspace/page_registry.hpp"
#include "interface/workspace/status_bar.hpp"
#include "interface/workspace/workspace_dock.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::workspace {

using contracts::ide::IWorksheet;
using objects::Worksheet;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

namespace {

// Object buttons: icon, label, action, target, tooltip.
struct ObjectButton {
  const char* icon;
  // Only marked for translation with N_; load_toolbar translates it when the button is made, as
  // these constants are set up before that.
  const char* label;
  const char* action;
  // Empty for an action without a parameter; set_target then sets nothing on the button.
  const char* target;
  const char* tooltip;
};
const ObjectButton schema_button{"orvandel-object-schema", N_("Schema"), "explorer.schema", "", N_("Data schema")};
const ObjectButton table_button{"orvandel-object-table", N_("Table"), "explorer.table", "", N_("Data table")};
const ObjectButton view_button{"orvandel-object-view", N_("View"), "explorer.view", "", N_("Data view")};
const ObjectButton materialized_button{"orvandel-object-materialized", N_("materialized"), "explorer.materialized", "",
                                       N_("Materialized view")};
const ObjectButton routine_button{"orvandel-object-routine", N_("Routine"), "explorer.routine", "",
                                  N_("Function and Procedure")};
const ObjectButton index_button{"orvandel-object-index", N_("Index"), "explorer.index", "", N_("Data index")};
const ObjectButton trigger_button{"orvandel-object-trigger", N_("Trigger"), "explorer.trigger", "", N_("Data trigger")};
const ObjectButton users_button{"orvandel-object-user", N_("User"), "explorer.user", "unknown", N_("Database users")};
const ObjectButton roles_button{"orvandel-object-role", N_("Role"), "explorer.role", "unknown", N_("Database roles")};
// Runs the same action as users_button with another target; of the lists below, only the SQLServer
// one takes it.
const ObjectButton database_users_button{"orvandel-object-user", N_("User"), "explorer.user", "database",
                                         N_("Database user")};
const ObjectButton database_roles_button{"orvandel-object-role", N_("Role"), "explorer.role", "database",
                                         N_("Database role")};
const ObjectButton database_button{"orvandel-object-database", N_("Database"), "explorer.database", "", N_("Database")};
const ObjectButton synonym_button{"orvandel-object-synonym", N_("Synonym"), "explorer.synonym", "",
                                  N_("Database synonym")};

// The order in each list is the order on the toolbar. The provider's name is compared exactly,
// case included; an unknown or empty name gives no object buttons.
std::vector<ObjectButton> object_buttons(const std::string& provider) {
  if (provider == "ODBC") return {schema_button, table_button, view_button, routine_button, index_button};
  if (provider == "MySQL" || provider == "MariaDB")
    return {table_button, view_button, routine_button, users_button, roles_button};
  if (provider == "Oracle")
    return {table_button, view_button, materialized_button, routine_button, users_button, roles_button};
  if (provider == "PostgreSQL")
    return {schema_button, table_button, view_button, materialized_button, routine_button, users_button, roles_button};
  if (provider == "SQLite") return {schema_button, table_button, view_button, index_button, trigger_button};
  if (provider == "SQLServer")
    return {database_button, schema_button,         table_button,          view_button,
            routine_button,  database_users_button, database_roles_button, synonym_button};
  return {};
}

// Tool buttons: kind, icon, label, action, target, tooltip.
struct ToolButton {
  // "button" makes a plain button; any other value makes a split button that carries the tools
  // menu.
  const char* kind;
  const char* icon;
  const char* label;
  const char* action;
  const char* tooltip;
};
const ToolButton tools_first[] = {
    {"button", "orvandel-feature-history", N_("History logs"), "tools.history", N_("History logs")},
    {"button", "orvandel-file-model", N_("Model"), "tools.diagram", N_("Entity relationship diagram")},
    {"button", "orvandel-feature-export", N_("Export"), "tools.export", N_("Export data to local file")},
    {"button", "orvandel-feature-import", N_("Import"), "tools.import", N_("Import data into database")},
};
// Kept apart from the first row because its split button needs m_tools_menu, which load_toolbar
// builds between the two rows.
const ToolButton tools_second[] = {
    {"button", "orvandel-feature-dump", N_("Dumper"), "tools.dumper", N_("Dump and transform to local file")},
    {"button", "orvandel-feature-document", N_("Document"), "tools.document", N_("Generate schema document")},
    {"split", "orvandel-feature-transfer", N_("Transfer"), "tools.transfer", N_("Data transfer")},
};

// The box is managed: the button that takes it as its child owns it.
Gtk::Box* button_content(const char* icon, const Glib::ustring& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  box->append(*helpers::icon_image(icon));
  box->append(*Gtk::make_managed<Gtk::Label>(label));
  return box;
}

void set_target(Gtk::Widget& button, const char* target) {
  // An action without a parameter must get no target at all: an empty string would still be a
  // string target, and the button would no longer fit its action.
  if (target && *target)
    gtk_actionable_set_action_target_value(GTK_ACTIONABLE(button.gobj()), g_variant_new_string(target));
}

Gtk::Widget* split_button(const char* icon, const Glib::ustring& label, const char* action,
                          const Glib::RefPtr<Gio::MenuModel>& menu) {
  GtkWidget* split = adw_split_button_new();
  adw_split_button_set_child(ADW_SPLIT_BUTTON(split), GTK_WIDGET(button_content(icon, label)->gobj()));
  gtk_actionable_set_action_name(GTK_ACTIONABLE(split), action);
  // Without a menu the split button keeps its main action.
  if (menu) adw_split_button_set_menu_model(ADW_SPLIT_BUTTON(split), menu->gobj());
  return Glib::wrap(split);
}

// Null without a service container or a settings service; callers then keep the toolbar's
// defaults.
std::shared_ptr<setting::GeneralSetting> general() {
  // Pages and panes are built in tests without the application's services.
  if (!vossa::foundation::Services::container()) return nullptr;
  auto settings = helpers::ServiceHelper::setting();
  return settings ? settings->get_general() : nullptr;
}

}  // namespace

// Builds the parts in the order they depend on one another. The toolbar gets only its query and
// search buttons here; the rest depends on the provider and is added by load_toolbar.
Workspace::Workspace() : Glib::ObjectBase("OrvandelWorkspace") {
  // Cancelled once, in stop_work; deferred work can hold its own reference to it and learn that
  // the workspace is closing without touching the workspace.
  m_cancellable = Gio::Cancellable::create();
  set_size_request(360, 200);
  m_root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  set_child(*m_root);
  // A line of no height across the workspace that tells its width whenever it changes.
  auto* width_probe = Gtk::make_managed<Gtk::DrawingArea>();
  width_probe->set_hexpand(true);
  width_probe->signal_resize().connect([this](int width, int) { follow_width(width); });
  m_root->append(*width_probe);

  auto builder = Gtk::Builder::create_from_resource("/app/gtk/workspace.ui");
  auto menu_actions = std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object("menu_actions"));

  m_toolview = Gtk::make_managed<Gtk::ScrolledWindow>();
  m_toolview->set_hexpand(true);
  m_toolview->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
  m_toolbar = Gtk::make_managed<widgets::Toolbar>();
  m_toolbar->add_css_class("toolbar");
  m_toolbar->add_css_class("border-bottom");
  auto* query = split_button("orvandel-object-query", _("Query"), "workspace.query", menu_actions);
  query->set_tooltip_text(_("Create query view"));
  m_toolbar->append(*query);
  auto* search = Gtk::make_managed<Gtk::Button>();
  search->set_child(*button_content("orvandel-feature-search", _("Search")));
  search->set_action_name("workspace.search");
  search->set_tooltip_text(_("Search object"));
  search->add_css_class("flat");
  m_toolbar->append(*search);
  m_toolbar->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
  m_toolview->set_child(*m_toolbar);
  m_root->append(*m_toolview);

  // The order matters: the page book takes the dock, the keeper takes both, the closer takes pages
  // and keeper, and the status bar needs the panel dock. Moving one up would dereference a pointer
  // that is still null.
  m_dock = std::make_unique<WorkspaceDock>(*this, *m_root);
  m_pages = std::make_unique<PageBook>(*this, *m_dock,
                                       std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object("menu_page")));
  m_dock->follow(*m_pages);
  m_keeper = std::make_unique<LayoutKeeper>(*this, *m_pages, *m_dock);
  m_closer = std::make_unique<PageCloser>(*this, *m_pages, *m_keeper);
  m_status_bar = std::make_unique<StatusBar>(*this, *m_root, m_dock->get_dock());

  if (auto settings = general()) {
    m_toolbar->set_style(settings->get_toolbar_main_text() ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON);
    m_toolbar->set_size(settings->get_toolbar_main_icon() ? Gtk::IconSize::LARGE : Gtk::IconSize::NORMAL);
    // The layout belongs to the keeper, so the limits from the settings can be passed on only
    // after the keeper exists.
    m_keeper->get_layout()->initialize(static_cast<int>(settings->get_favorite()),
                                       static_cast<int>(settings->get_recent()));
  }
  m_keeper->initialize_favorites();

  // The grid makes its first frame (with its object list) at once, before any connection.
  panel_grid_get_column(m_dock->get_grid(), 0);
  panel_grid_column_get_row(panel_grid_get_column(m_dock->get_grid(), 0), 0);
  // Whoever still holds the widget, nothing it started may come back to pages that are gone.
  signal_destroy().connect([this] { stop_work(); });
}

// After close_now the connection is already null, so the hold is given back once, whether the
// workspace was closed or just dropped.
Workspace::~Workspace() {
  stop_work();
  if (m_connection) business::ConnectionManager::get_singleton().release(m_connection);
}

// Reached from the destroy signal, from close_now and from the destructor, so it has to bear being
// run several times. The null checks cover parts that were not built yet.
void Workspace::stop_work() {
  // Cancelled first, so that a queued idle call, such as the one from follow_width, finds it set
  // and leaves the widgets alone.
  m_cancellable->cancel();
  if (m_status_bar) m_status_bar->stop();
  m_files_timer.disconnect();
  if (m_keeper) m_keeper->stop();
  if (m_pages) m_pages->stop();
}

Gtk::Label& Workspace::get_client_message() { return m_status_bar->get_client_message(); }

void Workspace::update_indent_style_label(editor::CodeView& view) { m_status_bar->update_indent_style_label(view); }

bool Workspace::update_statusbar() { return m_status_bar->update(); }

const std::shared_ptr<setting::LayoutSetting>& Workspace::get_layout() const { return m_keeper->get_layout(); }

void Workspace::set_backup_delay(std::chrono::milliseconds delay) { m_keeper->set_backup_delay(delay); }

// The interface works with IWorksheet and the keeper with Worksheet; a sheet of another class has
// no work view here, and setting one does nothing.
std::shared_ptr<setting::WorkView> Workspace::get_work_view(IWorksheet& sheet) const {
  auto* page = dynamic_cast<Worksheet*>(&sheet);
  return page ? m_keeper->get_work_view(*page) : nullptr;
}

void Workspace::set_work_view(IWorksheet& sheet, std::shared_ptr<setting::WorkView> view) {
  if (auto* page = dynamic_cast<Worksheet*>(&sheet)) m_keeper->set_work_view(*page, std::move(view));
}

void Workspace::save_layout_async(Callback<void> callback) { m_keeper->save_layout_async(std::move(callback)); }

void Workspace::load_layout_async(Callback<int> callback) { m_keeper->load_layout_async(std::move(callback)); }

void Workspace::action_favorite() { m_keeper->favor_page(); }

// Null when no page is in front or when the page has no editor. The status bar asks on every tick
// and in its handlers, so both cases are ordinary.
editor::CodeView* Workspace::current_editor() const {
  auto* executable = dynamic_cast<contracts::IViewExecutable*>(m_pages->visible_page());
  return executable ? &executable->get_view_editor() : nullptr;
}

void Workspace::set_tab_view(AdwTabView* view, AdwTabPage* page) {
  g_return_if_fail(view != nullptr && page != nullptr);
  m_tab_view = view;
  m_tab_page = page;
}

// Before set_tab_view has given the workspace its tab, the icon is only remembered.
void Workspace::set_icon(const std::string& icon) {
  m_icon = icon;
  if (m_tab_page) adw_tab_page_set_icon(m_tab_page, G_ICON(Gio::ThemedIcon::create(icon)->gobj()));
}

// Listeners are told on every call, with or without a tab and also when the title is the same as
// before.
void Workspace::set_title(const std::string& title) {
  m_title = title;
  if (m_tab_page) adw_tab_page_set_title(m_tab_page, title.c_str());
  m_signal_titled.emit(title);
}

Gtk::Widget* Workspace::get_page(int index) { return m_pages->get_page(index); }

IWorksheet* Workspace::get_explorer() { return m_pages->get_explorer(); }

IWorksheet* Workspace::get_worksheet() { return m_pages->visible_page(); }

// A new vector on each call, so a caller may close pages while walking it without disturbing the
// walk.
std::vector<IWorksheet*> Workspace::get_worksheets() {
  const auto& pages = m_pages->get_pages();
  return {pages.begin(), pages.end()};
}

bool Workspace::get_dirty() { return m_pages->get_dirty(); }

std::vector<IWorksheet*> Workspace::find_worksheets(const std::string& title, const std::type_info* page_type) {
  return m_pages->find_worksheets(title, page_type);
}

void Workspace::show_worksheet(IWorksheet& sheet) { m_pages->show_worksheet(sheet); }

void Workspace::close_worksheet(const std::string& name) { m_pages->close_worksheet(name); }

void Workspace::close_worksheet(IWorksheet& sheet) { m_pages->close_worksheet(sheet); }

IWorksheet* Workspace::build_page(const contracts::ide::PageType& page_type, const std::string& title,
                                  const std::string& icon, const std::string& database, const std::string& schema,
                                  const std::string& object, const std::string& extend, bool reuse, bool restoring) {
  return m_pages->build_page(page_type, title, icon, database, schema, object, extend, reuse, restoring);
}

bool Workspace::offer_key_to_page(guint keyval, Gdk::ModifierType state) {
  return m_pages->offer_key_to_page(keyval, state);
}

// The dock of this toolkit version has no pinned tabs: pinning leaves the page as it is.
void Workspace::action_tab_pin() {}

void Workspace::action_tab_unpin() {}

void Workspace::action_tab_close_this() { m_pages->close_page(); }

Gtk::Widget* Workspace::get_pane(const std::string& name) { return m_dock->get_pane(name); }

void Workspace::show_pane(const std::string& name) { m_dock->show_pane(name); }

void Workspace::reveal_pane(const std::string& name) { m_dock->reveal_pane(name); }

PanelFrame* Workspace::get_frame(int area) { return m_dock->get_frame(area); }

std::vector<Gtk::Widget*> Workspace::get_workpanels() { return m_dock->get_workpanels(); }

repository::RepositoryPane& Workspace::get_repository_pane() { return m_dock->get_repository_pane(); }

contracts::ide::IRepository* Workspace::get_repository() { return &m_dock->get_repository_pane(); }

// The pointer leads into the process-wide registry; it is null for an unregistered name and holds
// only until the registry changes.
const contracts::ide::PageType* Workspace::get_page_type(const std::string& name) const {
  return PageRegistry::get_default().find(name);
}

// Takes the connection, registers the snippet scope, completes the toolbar and then loads the
// object tree. The explorers and the files pane wait for the tree. A null connection is allowed:
// the uuid and the provider are then empty.
void Workspace::build_repository_async(const Connection& connection, Callback<void> callback) {
  m_connection = connection;
  auto server = connection ? connection->get_server() : nullptr;
  // Kept as a copy because close_now needs it to find the data host and to compare it with the
  // snippet key.
  m_uuid = server ? server->get_uuid() : std::string();
  if (server && vossa::foundation::Services::container()) {
    // The snippet set of the user's snippet scope, shared with every workspace of that scope.
    auto settings = helpers::ServiceHelper::setting();
    auto storage = settings ? settings->get_storage() : nullptr;
    // Without a user data folder no scope is registered, the key stays empty and get_snippets
    // returns no list.
    if (storage && !storage->get_user_data().empty())
      m_snippet_key = intellisense::DataHostManager::get_singleton().register_scope(
          settings->get_general() ? settings->get_general()->get_snippet_mode() : 0, *server, storage->get_user_data());
  }
  // The toolbar does not wait for the tree, so its buttons are there while the tree is still
  // loading.
  load_toolbar(server ? server->get_provider() : std::string());
  // The tree opens on the database the workspace worked in when it last closed.
  if (!m_folder.empty()) m_dock->get_repository_pane().set_start_database(m_keeper->last_database());
  m_dock->get_repository_pane().initialize_async(*this, connection, [this, callback](const auto& result) {
    try {
      m_dock->get_repository_pane().initialize_finish(result);
    } catch (const Glib::Error& error) {
      // A tree that fails with a Glib::Error is only logged: the explorers are still set up, and
      // the callback gets a result without an error.
      LoggingService::warning(nullptr, "Failed to build the object tree: %s", error.what());
    }
    m_pages->initialize_explorers();
    // Runs once, half a second later, because the handler returns false. The connection is kept so
    // that stop_work can drop it if the workspace closes sooner.
    m_files_timer = Glib::signal_timeout().connect(
        [this] {
          m_dock->show_files(m_folder, m_connection);
          return false;
        },
        500);
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

// The result's get() throws the stored error again, if there is one; a null result counts as
// success. save_finish and save_layout_finish work the same way.
void Workspace::build_repository_finish(const Result<void>& result) {
  if (result) result->get();
}

// Appends to what the constructor put on the toolbar: object buttons, the provider's "Others"
// menu, then two rows of tools. Nothing is removed first, so a second call would add everything
// again.
void Workspace::load_toolbar(const std::string& provider) {
  Gtk::ToggleButton* first = nullptr;
  for (const auto& row : object_buttons(provider)) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>();
    button->set_child(*button_content(row.icon, _(row.label)));
    button->set_action_name(row.action);
    set_target(*button, row.target);
    button->set_tooltip_text(_(row.tooltip));
    button->add_css_class("flat");
    // All object buttons join the group of the first one, so at most one of them is pressed at a
    // time.
    if (first) button->set_group(*first);
    else first = button;
    m_toolbar->append(*button);
  }
  try {
    auto builder = Gtk::Builder::create_from_resource("/app/gtk/workspace_menus.ui");
    // The menu's id is the provider's name in lower case: "PostgreSQL" looks for
    // "menu_postgresql". The ASCII conversion does not depend on the user's locale, and the string
    // it returns has to be freed.
    gchar* lower = g_ascii_strdown(provider.c_str(), -1);
    auto menu = std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object(std::string("menu_") + lower));
    g_free(lower);
    // A provider without a menu of its own gets no "Others" button.
    if (menu) {
      auto* others = Gtk::make_managed<Gtk::MenuButton>();
      others->set_child(*button_content("orvandel-object-others", _("Others")));
      others->set_always_show_arrow(true);
      others->set_menu_model(menu);
      others->add_css_class("flat");
      m_toolbar->append(*others);
    }
  } catch (const Glib::Error& error) {
    // A resource that cannot be loaded costs only this one button; the tools below are added all
    // the same.
    dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Failed to load database menu: %1"), error.what()), "");
  }
  m_toolbar->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
  // The lambda reads m_tools_menu when it is called, not when it is defined, so the menu can be
  // built between the two rows.
  auto add_tool = [this](const ToolButton& row) {
    Gtk::Widget* widget = nullptr;
    if (std::string(row.kind) == "button") {
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_child(*button_content(row.icon, _(row.label)));
      button->set_action_name(row.action);
      widget = button;
    } else {
      widget = split_button(row.icon, _(row.label), row.action, m_tools_menu);
    }
    widget->set_tooltip_text(_(row.tooltip));
    widget->add_css_class("flat");
    m_toolbar->append(*widget);
  };
  // These are all plain buttons and need no menu, so they can come before m_tools_menu is set.
  for (const auto& row : tools_first) add_tool(row);
  m_toolbar->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
  m_tools_menu = helpers::ActionHelper::build_tools_menu({
      {"orvandel-feature-synchronization", _("Data synchronization"), "tools.sync-data", "", ""},
      {"orvandel-feature-synchronization", _("Structure synchronization"), "tools.sync-structure", "", ""},
  });
  for (const auto& row : tools_second) add_tool(row);
  // An empty label that takes the spare width, so the buttons stay together at the start of the
  // toolbar.
  auto* space = Gtk::make_managed<Gtk::Label>();
  space->set_hexpand(true);
  space->add_css_class("empty");
  m_toolbar->append(*space);
  // Buttons added after the toolbar was set up take its style too.
  m_toolbar->set_style(m_toolbar->get_style());
  m_toolbar->set_size(m_toolbar->get_size());
}

// Two thresholds make three ranges: 700 is wide, 550 is neither, 480 is narrow. Only crossing a
// threshold acts, so a dock the user has hidden or shown stays so while the width changes within a
// range.
void Workspace::follow_width(int width) {
  const bool wide = width >= 600, narrow = width <= 480;
  if (m_wide == wide && m_narrow == narrow) return;
  const bool wide_changed = m_wide != wide, narrow_changed = m_narrow != narrow;
  m_wide = wide;
  m_narrow = narrow;
  // Not while allocating: revealing a dock asks for a new allocation.
  Glib::signal_idle().connect_once([this, closing = m_cancellable, wide, narrow, wide_changed, narrow_changed] {
    if (closing->is_cancelled() || !m_dock) return;
    // The right dock follows the wide threshold, the left dock and the message follow the narrow
    // one: shrinking from 700 to 550 hides only the right dock, and going on to 450 hides the
    // other two as well.
    if (wide_changed) panel_dock_set_reveal_end(m_dock->get_dock(), wide);
    if (narrow_changed) {
      panel_dock_set_reveal_start(m_dock->get_dock(), !narrow);
      m_status_bar->get_client_message().set_visible(!narrow);
    }
  });
}

// The toolbar alone decides the direction; the status bar and both docks are then set to match it,
// whatever they showed before. The result is the state before the call: true means that the parts
// are now hidden.
bool Workspace::toggle_layout() {
  bool shown = m_toolview->get_visible();
  m_toolview->set_visible(!shown);
  m_status_bar->get_widget().set_visible(!shown);
  panel_dock_set_reveal_start(m_dock->get_dock(), !shown);
  panel_dock_set_reveal_end(m_dock->get_dock(), !shown);
  return shown;
}

// Writes edits to the server too, without a question; a caller that wants to ask first uses
// get_server_edits and ask_server_edits_async, then save_pages_async with the answer.
void Workspace::save_async(Callback<void> callback) { save_pages_async(true, std::move(callback)); }

void Workspace::save_pages_async(bool server_edits, Callback<void> callback) {
  m_closer->save_pages_async(server_edits, std::move(callback));
}

std::vector<Worksheet*> Workspace::get_server_edits() const { return m_closer->get_server_edits(); }

const char* Workspace::save_on_close_note() { return PageCloser::save_on_close_note(); }

void Workspace::ask_server_edits_async(Gtk::Widget& parent, const std::vector<Worksheet*>& pages,
                                       std::function<void(const std::string&)> answer) {
  PageCloser::ask_server_edits_async(parent, pages, std::move(answer));
}

// The tab view has asked to close `page` and waits for adw_tab_view_close_page_finish, so each
// path has to end in finish_tab_close, also when the user keeps the workspace.
void Workspace::try_close(AdwTabPage* page) {
  // A workspace that has no connection closes at once, without asking the pages.
  if (!m_connection) {
    m_status_bar->stop();
    finish_tab_close(page, true);
    m_signal_closed.emit();
    return;
  }
  m_closer->agree_to_close_async([this, page](bool agreed) {
    if (agreed) close_now(page);
    else finish_tab_close(page, false);
  });
}

// With `close` false the tab view drops the request and the tab stays. Without a tab view or page
// there is no request to answer, so the call does nothing.
void Workspace::finish_tab_close(AdwTabPage* page, bool close) {
  if (m_tab_view && page) adw_tab_view_close_page_finish(m_tab_view, page, close);
}

// Takes the workspace down after everyone has agreed; nothing is asked here any more. Timers go
// first, then pages and tree, then the tab, and the connection last, since the parts before it may
// still be using it.
void Workspace::close_now(AdwTabPage* page) {
  // Finishing the tab's close request may drop the tab view's hold on this widget: it stays until
  // the steps are done.
  reference();
  stop_work();
  m_pages->close_pages();
  m_dock->get_repository_pane().close();
  finish_tab_close(page, true);
  auto& registry = intellisense::DataHostManager::get_singleton();
  // There may be no host for this uuid; one that exists is told before the workspace gives its
  // connection back.
  if (auto host = registry.get_datahost(m_uuid)) host->set_thread_exited(true);
  // The snippet set is ended only when its key is this server's uuid. Under any other key the set
  // has a wider scope, and other workspaces may still be using it.
  if (!m_uuid.empty() && m_snippet_key == m_uuid) registry.shutdown_snippets(m_uuid);
  // The connection is shared: the workspace gives its hold back and the connection manager
  // closes it when no other holder is left.
  if (m_connection) business::ConnectionManager::get_singleton().release(m_connection);
  // Cleared so that the destructor does not release the same hold a second time.
  m_connection.reset();
  // Sent when the teardown is complete: a listener finds the workspace without a connection and
  // its timers stopped.
  m_signal_closed.emit();
  // This may drop the last reference and destroy the workspace, so no member may be used after it.
  unreference();
}

void Workspace::action_tab_save() { m_closer->save_page(); }

void Workspace::save_finish(const Result<void>& result) {
  if (result) result->get();
}

void Workspace::save_layout_finish(const Result<void>& result) {
  if (result) result->get();
}

// A null result counts as 0; otherwise get() returns the number or throws the stored error.
int Workspace::load_layout_finish(const Result<int>& result) { return result ? result->get() : 0; }

// An empty pointer, not an empty list, until build_repository_async has registered a snippet
// scope, so callers have to check it.
Glib::RefPtr<Gio::ListModel> Workspace::get_snippets() {
  if (m_snippet_key.empty()) return {};
  return intellisense::DataHostManager::get_singleton().get_snippets(m_snippet_key);
}

}  // namespace orvandel::interface::workspace
