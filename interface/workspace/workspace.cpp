#include "interface/workspace/workspace.hpp"

#include <algorithm>
#include <functional>
#include <typeindex>

#include <adwaita.h>
#include <glib/gstdio.h>
#include <libpanel.h>

#include <giomm/file.h>
#include <giomm/menu.h>
#include <giomm/themedicon.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtksourceview/gtksource.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/contracts/ide/ikeeps_place.hpp"
#include "interface/contracts/irecoverable.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/app_icons.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/user_folders.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/objects/worksheet.hpp"
#include "interface/panes/favorite_pane.hpp"
#include "interface/panes/file_pane.hpp"
#include "interface/panes/snippet_pane.hpp"
#include "interface/repository/repository_pane.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/setting/work_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/meta/meta_object.hpp"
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
  const char* label;
  const char* action;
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
const ObjectButton database_users_button{"orvandel-object-user", N_("User"), "explorer.user", "database",
                                         N_("Database user")};
const ObjectButton database_roles_button{"orvandel-object-role", N_("Role"), "explorer.role", "database",
                                         N_("Database role")};
const ObjectButton database_button{"orvandel-object-database", N_("Database"), "explorer.database", "", N_("Database")};
const ObjectButton synonym_button{"orvandel-object-synonym", N_("Synonym"), "explorer.synonym", "",
                                  N_("Database synonym")};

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
const ToolButton tools_second[] = {
    {"button", "orvandel-feature-dump", N_("Dumper"), "tools.dumper", N_("Dump and transform to local file")},
    {"button", "orvandel-feature-document", N_("Document"), "tools.document", N_("Generate schema document")},
    {"split", "orvandel-feature-transfer", N_("Transfer"), "tools.transfer", N_("Data transfer")},
};

// A side pane's tooltip goes on its button in the frame's switcher: set on the pane it would show
// over everything the pane holds, the first item of its context menus included.
constexpr const char* switcher_tooltip = "orvandel-switcher-tooltip";

void tooltips_on_switcher(PanelFrame* frame) {
  std::vector<GtkWidget*> buttons;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (GTK_IS_TOGGLE_BUTTON(widget)) {
      buttons.push_back(widget);
      return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(GTK_WIDGET(panel_frame_get_header(frame)));
  const guint pages = panel_frame_get_n_pages(frame);
  for (guint i = 0; i < pages && i < buttons.size(); ++i)
    if (auto* tooltip =
            static_cast<const char*>(g_object_get_data(G_OBJECT(panel_frame_get_page(frame, i)), switcher_tooltip)))
      gtk_widget_set_tooltip_text(buttons[i], tooltip);
}

Gtk::Box* button_content(const char* icon, const Glib::ustring& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  box->append(*helpers::icon_image(icon));
  box->append(*Gtk::make_managed<Gtk::Label>(label));
  return box;
}

void set_target(Gtk::Widget& button, const char* target) {
  if (target && *target)
    gtk_actionable_set_action_target_value(GTK_ACTIONABLE(button.gobj()), g_variant_new_string(target));
}

Gtk::Widget* split_button(const char* icon, const Glib::ustring& label, const char* action,
                          const Glib::RefPtr<Gio::MenuModel>& menu) {
  GtkWidget* split = adw_split_button_new();
  adw_split_button_set_child(ADW_SPLIT_BUTTON(split), GTK_WIDGET(button_content(icon, label)->gobj()));
  gtk_actionable_set_action_name(GTK_ACTIONABLE(split), action);
  if (menu) adw_split_button_set_menu_model(ADW_SPLIT_BUTTON(split), menu->gobj());
  return Glib::wrap(split);
}

// The page of a frame's visible child, when it is one of ours.
Worksheet* worksheet_of(PanelWidget* widget) {
  return widget ? dynamic_cast<Worksheet*>(Glib::wrap(GTK_WIDGET(widget))) : nullptr;
}

using PageRole = contracts::ide::PageType::Role;

// What the registry says a page is; a page of an unregistered kind is a document.
PageRole role_of(const Worksheet& page) {
  const auto* type = PageRegistry::get_default().find(typeid(page));
  return type ? type->role : PageRole::DOCUMENT;
}

// Object lists and logs show the server's state: the layout never keeps them.
bool is_listing_page(const Worksheet& page) { return role_of(page) != PageRole::DOCUMENT; }

std::shared_ptr<setting::GeneralSetting> general() {
  // Pages and panes are built in tests without the application's services.
  if (!vossa::foundation::Services::container()) return nullptr;
  auto settings = helpers::ServiceHelper::setting();
  return settings ? settings->get_general() : nullptr;
}

}  // namespace

Workspace::Workspace() : Glib::ObjectBase("OrvandelWorkspace") {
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
  m_menu_page = std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object("menu_page"));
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

  build_dock();
  build_statusbar(*m_root);

  m_layout = setting::LayoutSetting::create();
  if (auto settings = general()) {
    m_toolbar->set_style(settings->get_toolbar_main_text() ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON);
    m_toolbar->set_size(settings->get_toolbar_main_icon() ? Gtk::IconSize::LARGE : Gtk::IconSize::NORMAL);
    m_layout->initialize(static_cast<int>(settings->get_favorite()), static_cast<int>(settings->get_recent()));
  }
  m_workpanels["favorite"] = m_widget_favorite;
  initialize_favorites();

  // The grid makes its first frame (with its object list) at once, before any connection.
  panel_grid_get_column(m_grid, 0);
  panel_grid_column_get_row(panel_grid_get_column(m_grid, 0), 0);
  m_statusbar_timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Workspace::update_statusbar), 500);
  signal_destroy().connect([this] {
    // Pages leave with the workspace: that is no closing of theirs the layout should record.
    m_disposing = true;
    // Whoever still holds the widget, nothing it started may come back to pages that are gone.
    stop_work();
  });
}

Workspace::~Workspace() {
  stop_work();
  if (m_connection) business::ConnectionManager::get_singleton().release(m_connection);
}

void Workspace::stop_work() {
  m_cancellable->cancel();
  m_statusbar_timer.disconnect();
  m_files_timer.disconnect();
  m_backup_timer.disconnect();
  m_focus_page.disconnect();
}

void Workspace::build_dock() {
  m_dock = PANEL_DOCK(panel_dock_new());
  panel_dock_set_reveal_start(m_dock, TRUE);
  panel_dock_set_reveal_end(m_dock, FALSE);
  panel_dock_set_start_width(m_dock, 260);
  panel_dock_set_end_width(m_dock, 260);
  gtk_widget_set_vexpand(GTK_WIDGET(m_dock), TRUE);

  m_grid = PANEL_GRID(panel_grid_new());
  helpers::SignalGuard::connect(
      m_grid, "create-frame",
      [](PanelGrid*, gpointer self) -> PanelFrame* { return static_cast<Workspace*>(self)->create_frame_handler(); },
      this);

  // A page's keys act from its tab too: the tab bar lies outside the page, so its key groups would
  // never see a key pressed there.
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return offer_key_to_page(keyval, state); }, false);
  Glib::wrap(GTK_WIDGET(m_grid))->add_controller(keys);

  auto panel = [](const char* icon, const char* title, const char* tooltip, Gtk::Widget& child) {
    PanelWidget* widget = PANEL_WIDGET(panel_widget_new());
    panel_widget_set_icon_name(widget, icon);
    panel_widget_set_title(widget, title);
    panel_widget_set_can_maximize(widget, FALSE);
    g_object_set_data_full(G_OBJECT(widget), switcher_tooltip, g_strdup(tooltip), g_free);
    panel_widget_set_child(widget, child.gobj());
    return widget;
  };
  m_pane_repository = Gtk::make_managed<repository::RepositoryPane>();
  m_pane_query = Gtk::make_managed<panes::FilePane>();
  m_pane_query->set_name("query");
  m_pane_model = Gtk::make_managed<panes::FilePane>();
  m_pane_model->set_name("model");
  m_pane_favorite = Gtk::make_managed<panes::FavoritePane>();
  m_pane_favorite->set_name("favorite");

  m_frame_left = PANEL_FRAME(panel_frame_new());
  gtk_orientable_set_orientation(GTK_ORIENTABLE(m_frame_left), GTK_ORIENTATION_VERTICAL);
  panel_frame_add(m_frame_left,
                  panel("orvandel-listview-tree", _("Repository"), _("Database repository"), *m_pane_repository));
  panel_frame_add(m_frame_left, panel("orvandel-file-sql", _("Query"), _("Query repository"), *m_pane_query));
  panel_frame_add(m_frame_left, panel("orvandel-file-model", _("Model"), _("Model repository"), *m_pane_model));
  panel_frame_set_visible_child(m_frame_left, PANEL_WIDGET(gtk_widget_get_parent(m_pane_repository->gobj())));

  m_frame_right = PANEL_FRAME(panel_frame_new());
  m_widget_favorite = panel("orvandel-feature-favorite", _("Favorites"), _("Favorites and recents"), *m_pane_favorite);
  panel_frame_add(m_frame_right, m_widget_favorite);

  // The dock takes its side columns as buildable children: "start" and "end".
  auto add_side = [&](PanelFrame* frame, const char* type) {
    GtkWidget* paned = panel_paned_new();
    gtk_orientable_set_orientation(GTK_ORIENTABLE(paned), GTK_ORIENTATION_VERTICAL);
    panel_paned_append(PANEL_PANED(paned), GTK_WIDGET(frame));
    GtkBuilder* builder = gtk_builder_new();
    GTK_BUILDABLE_GET_IFACE(m_dock)->add_child(GTK_BUILDABLE(m_dock), builder, G_OBJECT(paned), type);
    g_object_unref(builder);
  };
  tooltips_on_switcher(m_frame_left);
  tooltips_on_switcher(m_frame_right);
  GtkBuilder* builder = gtk_builder_new();
  GTK_BUILDABLE_GET_IFACE(m_dock)->add_child(GTK_BUILDABLE(m_dock), builder, G_OBJECT(m_grid), nullptr);
  g_object_unref(builder);
  add_side(m_frame_left, "start");
  add_side(m_frame_right, "end");
  m_root->append(*Glib::wrap(GTK_WIDGET(m_dock)));
}

void Workspace::build_statusbar(Gtk::Box& root) {
  GtkWidget* bar = panel_statusbar_new();
  m_statusbar = Glib::wrap(bar);
  m_dock_left = Gtk::make_managed<Gtk::ToggleButton>();
  m_dock_left->set_icon_name("orvandel-pane-left");
  m_dock_left->set_tooltip_text(_("Show or hide left pane"));
  g_object_bind_property(m_dock, "reveal-start", m_dock_left->gobj(), "active",
                         GBindingFlags(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));
  m_client_message = Gtk::make_managed<Gtk::Label>();
  m_client_message->set_hexpand(true);
  m_client_message->set_xalign(0);
  m_client_message->set_selectable(true);
  m_client_message->set_ellipsize(Pango::EllipsizeMode::END);
  m_client_message->set_single_line_mode(true);
  auto attributes = Pango::AttrList();
  auto family = Pango::Attribute::create_attr_family("Monospace");
  auto scale = Pango::Attribute::create_attr_scale(1.2);
  attributes.insert(family);
  attributes.insert(scale);
  m_client_message->set_attributes(attributes);
  m_dock_right = Gtk::make_managed<Gtk::ToggleButton>();
  m_dock_right->set_icon_name("orvandel-pane-right");
  m_dock_right->set_tooltip_text(_("Show or hide right pane"));
  g_object_bind_property(m_dock, "reveal-end", m_dock_right->gobj(), "active",
                         GBindingFlags(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));
  panel_statusbar_add_prefix(PANEL_STATUSBAR(bar), 0, GTK_WIDGET(m_dock_left->gobj()));
  panel_statusbar_add_prefix(PANEL_STATUSBAR(bar), 1, GTK_WIDGET(m_client_message->gobj()));
  panel_statusbar_add_suffix(PANEL_STATUSBAR(bar), 0, GTK_WIDGET(m_dock_right->gobj()));
  build_editor_controls(bar);
  root.append(*Glib::wrap(bar));
}

void Workspace::build_editor_controls(GtkWidget* bar) {
  auto menu_button = [](const char* tooltip, const Glib::RefPtr<Gio::MenuModel>& menu) {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->set_visible(false);
    button->set_always_show_arrow(false);
    button->set_tooltip_text(tooltip);
    if (menu) button->set_menu_model(menu);
    return button;
  };
  m_editor_language =
      menu_button(_("Select language"), helpers::ActionHelper::build_language_menu("workspace.language", false));
  m_editor_encoding =
      menu_button(_("Select encoding"), helpers::ActionHelper::build_encoding_menu("workspace.encoding", false));

  auto line_endings = Gio::Menu::create();
  auto line_section = Gio::Menu::create();
  const char* endings[] = {"Linux(LF)", "macOS(CR)", "Windows(CRLF)"};
  for (int i = 0; i < 3; ++i) {
    auto item = Gio::MenuItem::create(_(endings[i]), "");
    item->set_action_and_target("workspace.line-ending", Glib::Variant<int>::create(i));
    line_section->append_item(item);
  }
  line_endings->append_section(_("Line ending"), line_section);
  m_editor_line_ending = menu_button(_("Select end of line sequence"), line_endings);

  m_editor_word_wrap = Gtk::make_managed<Gtk::ToggleButton>();
  m_editor_word_wrap->set_active(true);
  m_editor_word_wrap->set_visible(false);
  m_editor_word_wrap->set_icon_name("orvandel-editor-wrap");
  m_editor_word_wrap->set_tooltip_text(_("Toggle Word Wrap"));
  m_editor_word_wrap->signal_toggled().connect([this] {
    if (auto* view = current_editor())
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view->editor),
                                  m_editor_word_wrap->get_active() ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  });

  auto indentation = Gio::Menu::create();
  auto automatic = Gio::Menu::create();
  automatic->append(_("_Automatic"), "workspace.auto-indent");
  indentation->append_section(_("Indentation"), automatic);
  auto style = Gio::Menu::create();
  for (auto [label, target] : {std::pair{_("_Tabs"), "tab"}, std::pair{_("_Spaces"), "space"}}) {
    auto item = Gio::MenuItem::create(label, "");
    item->set_action_and_target("workspace.indent-style", Glib::Variant<Glib::ustring>::create(target));
    style->append_item(item);
  }
  indentation->append_section(style);
  auto widths = Gio::Menu::create();
  auto tab_widths = Gio::Menu::create();
  auto indent_widths = Gio::Menu::create();
  auto same = Gio::Menu::create();
  auto same_item = Gio::MenuItem::create(_("Same as Tab Width"), "");
  same_item->set_action_and_target("workspace.indent-width", Glib::Variant<int>::create(-1));
  same->append_item(same_item);
  indent_widths->append_section(same);
  auto numbers = Gio::Menu::create();
  for (int i = 1; i <= 8; ++i) {
    auto tab = Gio::MenuItem::create(std::to_string(i), "");
    tab->set_action_and_target("workspace.tabkey-width", Glib::Variant<int>::create(i));
    tab_widths->append_item(tab);
    auto indent = Gio::MenuItem::create(std::to_string(i), "");
    indent->set_action_and_target("workspace.indent-width", Glib::Variant<int>::create(i));
    numbers->append_item(indent);
  }
  indent_widths->append_section(numbers);
  widths->append_submenu(_("Spaces per Tab"), tab_widths);
  widths->append_submenu(_("Spaces per Indent"), indent_widths);
  indentation->append_section(widths);
  m_editor_indentation = menu_button(_("Select indentation"), indentation);

  m_editor_position = menu_button(_("Go to line:column"), {});
  auto* popover = Gtk::make_managed<Gtk::Popover>();
  popover->set_size_request(200, -1);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  box->set_margin_bottom(12);
  auto* heading = Gtk::make_managed<Gtk::Label>();
  heading->set_markup(Glib::ustring::compose("<b>%1</b>", Glib::Markup::escape_text(_("Go to line:column"))));
  box->append(*heading);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  m_editor_position_entry = Gtk::make_managed<Gtk::Entry>();
  m_editor_position_entry->set_width_chars(5);
  m_editor_position_entry->set_placeholder_text(_("Line[:Column]"));
  auto* go = Gtk::make_managed<Gtk::Button>(_("Go"));
  go->add_css_class("suggested-action");
  auto jump = [this] {
    auto* view = current_editor();
    if (!view) return;
    std::string text = m_editor_position_entry->get_text();
    const auto first = text.find_first_not_of(" \t\n\r");
    const auto last = text.find_last_not_of(" \t\n\r");
    view->set_position(first == std::string::npos ? "" : text.substr(first, last - first + 1));
  };
  m_editor_position_entry->signal_changed().connect(jump);
  go->signal_clicked().connect(jump);
  row->append(*m_editor_position_entry);
  row->append(*go);
  box->append(*row);
  popover->set_child(*box);
  m_editor_position->set_popover(*popover);

  // The menus show the editor's own settings each time they open.
  for (auto* button : {m_editor_language, m_editor_encoding, m_editor_line_ending, m_editor_indentation}) {
    if (auto* popover = button->get_popover())
      popover->signal_show().connect([this, button] { editor_menu_opened(*button); });
  }
  guint index = 1;
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{m_editor_language, m_editor_encoding, m_editor_line_ending,
                                           m_editor_word_wrap, m_editor_indentation, m_editor_position})
    panel_statusbar_add_suffix(PANEL_STATUSBAR(bar), static_cast<int>(index++), widget->gobj());
}

editor::CodeView* Workspace::current_editor() const {
  auto* executable = dynamic_cast<contracts::IViewExecutable*>(visible_page());
  return executable ? &executable->get_view_editor() : nullptr;
}

void Workspace::update_indent_style_label(editor::CodeView& view) {
  auto* source = GTK_SOURCE_VIEW(view.editor);
  const int tab = static_cast<int>(gtk_source_view_get_tab_width(source));
  const int indent = gtk_source_view_get_indent_width(source);
  const std::string kind = gtk_source_view_get_insert_spaces_instead_of_tabs(source) ? _("Spaces") : _("Tabs");
  m_editor_indentation->set_label(indent < 1 || indent == tab ? Glib::ustring::compose("%1: %2", kind, tab)
                                                              : Glib::ustring::compose("%1: %2:%3", kind, tab, indent));
}

void Workspace::editor_menu_opened(Gtk::MenuButton& button) {
  auto* view = current_editor();
  if (!view) return;
  auto state = [](const char* name, const Glib::VariantBase& value) {
    helpers::ActionHelper::update_action_state("workspace", name, value);
  };
  auto* source = GTK_SOURCE_VIEW(view->editor);
  if (&button == m_editor_indentation) {
    state("auto-indent", Glib::Variant<bool>::create(gtk_source_view_get_auto_indent(source)));
    state("indent-style", Glib::Variant<Glib::ustring>::create(
                              gtk_source_view_get_insert_spaces_instead_of_tabs(source) ? "space" : "tab"));
    state("indent-width", Glib::Variant<int>::create(gtk_source_view_get_indent_width(source)));
    state("tabkey-width", Glib::Variant<int>::create(static_cast<int>(gtk_source_view_get_tab_width(source))));
  } else if (&button == m_editor_line_ending) {
    state("line-ending", Glib::Variant<int>::create(static_cast<int>(view->get_line_ending())));
  } else if (&button == m_editor_encoding) {
    const auto* encoding = view->get_encoding();
    state("encoding",
          Glib::Variant<Glib::ustring>::create(encoding ? gtk_source_encoding_get_charset(encoding) : "UTF-8"));
  } else if (&button == m_editor_language) {
    state("language", Glib::Variant<Glib::ustring>::create(view->get_language_id()));
  }
}

PanelFrame* Workspace::create_frame_handler() {
  PanelFrame* frame = PANEL_FRAME(panel_frame_new());
  GtkWidget* header = panel_frame_tab_bar_new();
  panel_frame_tab_bar_set_expand_tabs(PANEL_FRAME_TAB_BAR(header), FALSE);
  panel_frame_set_header(frame, PANEL_FRAME_HEADER(header));
  // Each frame starts with its own pinned object list, when the application has one.
  if (const auto* type = PageRegistry::get_default().find(PageRole::EXPLORER)) {
    Worksheet* page = type->create();
    panel_widget_set_needs_attention(page->panel_gobj(), TRUE);
    if (m_connection) initialize_explorer(*page);
    panel_frame_add(frame, page->panel_gobj());
    m_worksheets.push_back(page);
    watch_page(page);
  }
  helpers::SignalGuard::connect(
      frame, "notify::visible-child",
      [](PanelFrame* f, GParamSpec*, gpointer self) { static_cast<Workspace*>(self)->frame_child_changed_handler(f); },
      this);
  helpers::SignalGuard::connect(
      frame, "destroy",
      [](GtkWidget* f, gpointer self) {
        auto* workspace = static_cast<Workspace*>(self);
        if (workspace->m_last_frame == PANEL_FRAME(f)) workspace->m_last_frame = nullptr;
      },
      this);
  return frame;
}

void Workspace::initialize_explorer(IWorksheet& explorer) {
  contracts::ide::IRepository::Row row;
  if (m_pane_repository->tree_list_selected(row)) {
    if (auto object = contracts::MetaItem::object_of(row)) {
      explorer.initialize(m_connection, object->get_database(), object->get_schema(), object->get_name(), "");
      return;
    }
  }
  auto server = m_connection->get_server();
  explorer.initialize(m_connection, server ? server->get_initial() : std::string(), "", "", "");
}

void Workspace::frame_child_changed_handler(PanelFrame* frame) {
  m_last_frame = frame;
  auto* page = worksheet_of(panel_frame_get_visible_child(frame));
  // A page brought forward by its tab takes the keyboard as an opened one does.
  if (page && !m_disposing) focus_page(*page);
  const auto* type = page ? PageRegistry::get_default().find(typeid(*page)) : nullptr;
  // The page's panes are made in the order it lists them; the last one made stands in front.
  std::string key = "favorite";
  if (type)
    for (const auto& pane : type->panes)
      if (m_workpanels.count(pane)) key = pane;
  if (page && key != "favorite") {
    const auto* side = PageRegistry::get_default().find_pane(key);
    if (side && side->follow) {
      side->follow(*Glib::wrap(panel_widget_get_child(m_workpanels[key])), page);
      m_served[key] = page;
    }
  }
  show_pane(key);
}

void Workspace::page_closed_handler(Worksheet* page) {
  page->close();
  if (m_disposing) return;
  for (auto it = m_served.begin(); it != m_served.end();) {
    const auto* side = it->second == page ? PageRegistry::get_default().find_pane(it->first) : nullptr;
    auto panel = m_workpanels.find(it->first);
    if (side && side->follow && panel != m_workpanels.end())
      side->follow(*Glib::wrap(panel_widget_get_child(panel->second)), nullptr);
    it = it->second == page ? m_served.erase(it) : std::next(it);
  }
  std::erase(m_worksheets, page);
  auto view = m_work_views.find(page);
  if (view != m_work_views.end()) {
    m_layout->close(view->second);
    m_work_views.erase(view);
    m_pane_favorite->refresh();
  }
}

void Workspace::watch_page(Worksheet* page) {
  // A page closed through its tab (or dropped with its object) is destroyed by the dock.
  page->signal_destroy().connect([this, page] { page_closed_handler(page); });
  page->signal_changed().connect([this] { schedule_backup(); });
  // Should anything keep a closed page alive, its work still ends when it leaves the dock; a page
  // moved to another frame is back in a parent before the main loop goes idle.
  page->property_parent().signal_changed().connect([page] {
    if (page->get_parent()) return;
    helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(page, [](Gtk::Widget*) {}));
    Glib::signal_idle().connect_once([weak] {
      auto widget = weak.get();
      auto* left = widget ? dynamic_cast<Worksheet*>(widget.get()) : nullptr;
      if (left && !left->get_parent()) left->close();
    });
  });
}

void Workspace::add_side_pane(const std::string& key) {
  if (m_workpanels.count(key)) return;
  Gtk::Widget* content = nullptr;
  std::string icon, title;
  if (key == "snippet") {
    // The snippets are the workspace's own pane.
    auto* snippets = Gtk::make_managed<panes::SnippetPane>();
    snippets->initialize(get_snippets());
    content = snippets;
    icon = "orvandel-pane-snippet";
    title = _("Snippets");
  } else if (const auto* side = PageRegistry::get_default().find_pane(key); side && side->create) {
    content = side->create(*this);
    icon = side->icon;
    title = side->title;
  }
  if (!content) return;
  content->set_name(key);
  PanelWidget* widget = PANEL_WIDGET(panel_widget_new());
  panel_widget_set_icon_name(widget, icon.c_str());
  panel_widget_set_title(widget, title.c_str());
  panel_widget_set_can_maximize(widget, FALSE);
  panel_widget_set_child(widget, GTK_WIDGET(content->gobj()));
  panel_frame_add(m_frame_right, widget);
  m_workpanels[key] = widget;
}

void Workspace::set_tab_view(AdwTabView* view, AdwTabPage* page) {
  g_return_if_fail(view != nullptr && page != nullptr);
  m_tab_view = view;
  m_tab_page = page;
}

void Workspace::set_icon(const std::string& icon) {
  m_icon = icon;
  if (m_tab_page) adw_tab_page_set_icon(m_tab_page, G_ICON(Gio::ThemedIcon::create(icon)->gobj()));
}

void Workspace::set_title(const std::string& title) {
  m_title = title;
  if (m_tab_page) adw_tab_page_set_title(m_tab_page, title.c_str());
  m_signal_titled.emit(title);
}

Gtk::Widget* Workspace::get_pane(const std::string& name) {
  auto found = m_workpanels.find(name);
  return found == m_workpanels.end() ? nullptr : Glib::wrap(GTK_WIDGET(found->second));
}

void Workspace::show_pane(const std::string& name) {
  auto found = m_workpanels.find(name);
  if (found != m_workpanels.end()) panel_frame_set_visible_child(m_frame_right, found->second);
}

void Workspace::reveal_pane(const std::string& name) {
  if (!m_workpanels.count(name)) return;
  show_pane(name);
  panel_dock_set_reveal_end(m_dock, TRUE);
}

PanelFrame* Workspace::focused_frame() const {
  if (m_last_frame) return m_last_frame;
  PanelFrame* first = nullptr;
  panel_grid_foreach_frame(
      m_grid,
      [](PanelFrame* frame, gpointer data) {
        auto** out = static_cast<PanelFrame**>(data);
        if (!*out) *out = frame;
      },
      &first);
  return first;
}

Worksheet* Workspace::visible_page() const {
  PanelFrame* frame = focused_frame();
  return frame ? worksheet_of(panel_frame_get_visible_child(frame)) : nullptr;
}

Gtk::Widget* Workspace::get_page(int index) {
  PanelFrame* frame = focused_frame();
  if (!frame || index < 0 || static_cast<guint>(index) >= panel_frame_get_n_pages(frame)) return nullptr;
  PanelWidget* widget = panel_frame_get_page(frame, static_cast<guint>(index));
  return widget ? Glib::wrap(GTK_WIDGET(widget)) : nullptr;
}

IWorksheet* Workspace::get_explorer() {
  PanelFrame* frame = focused_frame();
  if (!frame || panel_frame_get_n_pages(frame) == 0) return nullptr;
  auto* page = worksheet_of(panel_frame_get_page(frame, 0));
  return page && role_of(*page) == PageRole::EXPLORER ? page : nullptr;
}

IWorksheet* Workspace::get_worksheet() { return visible_page(); }

contracts::ide::IRepository* Workspace::get_repository() { return m_pane_repository; }

PanelFrame* Workspace::get_frame(int area) {
  if (area == 2) return m_frame_left;
  if (area == 3) return m_frame_right;
  return nullptr;
}

std::vector<Gtk::Widget*> Workspace::get_workpanels() {
  std::vector<Gtk::Widget*> panels;
  for (const auto& [key, widget] : m_workpanels) panels.push_back(Glib::wrap(GTK_WIDGET(widget)));
  return panels;
}

std::vector<IWorksheet*> Workspace::get_worksheets() { return {m_worksheets.begin(), m_worksheets.end()}; }

bool Workspace::get_dirty() {
  return std::any_of(m_worksheets.begin(), m_worksheets.end(), [](Worksheet* page) { return page->get_dirty(); });
}

std::vector<IWorksheet*> Workspace::find_worksheets(const std::string& title, const std::type_info* page_type) {
  std::vector<IWorksheet*> found;
  for (auto it = m_worksheets.rbegin(); it != m_worksheets.rend(); ++it) {
    const char* text = panel_widget_get_title((*it)->panel_gobj());
    std::string page_title = text ? text : "";
    bool ends = page_title.size() >= title.size() &&
                page_title.compare(page_title.size() - title.size(), title.size(), title) == 0;
    if (ends && (!page_type || std::type_index(typeid(**it)) == std::type_index(*page_type))) found.push_back(*it);
  }
  return found;
}

void Workspace::show_worksheet(IWorksheet& sheet) {
  if (auto* page = dynamic_cast<Worksheet*>(&sheet)) panel_widget_raise(page->panel_gobj());
}

void Workspace::close_worksheet(const std::string& name) {
  for (auto it = m_worksheets.rbegin(); it != m_worksheets.rend(); ++it) {
    if ((*it)->get_object() != name) continue;
    Worksheet* page = *it;
    m_worksheets.erase(std::next(it).base());
    panel_widget_close(page->panel_gobj());
    return;
  }
}

void Workspace::close_worksheet(IWorksheet& sheet) {
  auto* page = dynamic_cast<Worksheet*>(&sheet);
  if (page && std::find(m_worksheets.begin(), m_worksheets.end(), page) != m_worksheets.end())
    panel_widget_close(page->panel_gobj());
}

const contracts::ide::PageType* Workspace::get_page_type(const std::string& name) const {
  return PageRegistry::get_default().find(name);
}

std::shared_ptr<setting::WorkView> Workspace::get_work_view(IWorksheet& sheet) const {
  auto* page = dynamic_cast<Worksheet*>(&sheet);
  auto found = m_work_views.find(page);
  return found == m_work_views.end() ? nullptr : found->second;
}

void Workspace::set_work_view(IWorksheet& sheet, std::shared_ptr<setting::WorkView> view) {
  if (auto* page = dynamic_cast<Worksheet*>(&sheet)) m_work_views[page] = std::move(view);
}

void Workspace::dock_page(Worksheet& page) {
  page.set_workspace(this);
  // A saved object shows in the tree: its database's node is read again.
  page.signal_saved().connect([this](const contracts::ide::SavedObject& saved) {
    if (m_pane_repository) m_pane_repository->refresh_object(saved);
  });
}

IWorksheet* Workspace::build_page(const contracts::ide::PageType& page_type, const std::string& title,
                                  const std::string& icon, const std::string& database, const std::string& schema,
                                  const std::string& object, const std::string& extend, bool reuse, bool restoring) {
  std::vector<IWorksheet*> found;
  for (auto* sheet : find_worksheets(title))
    if (std::type_index(typeid(*sheet)) == page_type.type) found.push_back(sheet);
  if (reuse && !found.empty()) {
    if (auto* page = dynamic_cast<Worksheet*>(found.front())) present_page(*page);
    return found.front();
  }
  // The registry's facts about the kind hold, however the caller spelled the page type: its pages
  // come with their command groups.
  const auto* registered = PageRegistry::get_default().find(page_type.type);
  const auto& facts = registered ? *registered : page_type;
  // One page per object: opening it again brings its page forward.
  if (!restoring)
    if (auto* open = page_of_object(facts, database, schema, object, extend)) {
      present_page(*open);
      return open;
    }
  Worksheet* page = facts.create ? facts.create() : (page_type.create ? page_type.create() : nullptr);
  if (!page) return nullptr;
  dock_page(*page);
  panel_widget_set_icon_name(page->panel_gobj(), icon.c_str());
  if (m_menu_page) panel_widget_set_menu_model(page->panel_gobj(), m_menu_page->gobj());
  panel_widget_set_kind(page->panel_gobj(), PANEL_WIDGET_KIND_DOCUMENT);
  if (m_connection) page->initialize(m_connection, database, schema, object, extend);
  std::string numbered = found.empty() ? title : std::to_string(found.size() + 1) + " - " + title;
  panel_widget_set_title(page->panel_gobj(), numbered.c_str());
  m_worksheets.push_back(page);
  watch_page(page);
  // A page may outlive its workspace (a run of its own ending): the workspace's end stops this.
  page->signal_property_changed().connect([this, page, closing = m_cancellable](const char* property) {
    if (!closing->is_cancelled()) follow_page_object(*page, property ? property : "");
  });
  // A page that names itself anew (a worksheet saved to a file) comes back by that name.
  page->connect_property_changed("title", [this, page, closing = m_cancellable] {
    if (!closing->is_cancelled()) follow_page_object(*page, "title");
  });

  for (const auto& key : facts.panes) add_side_pane(key);

  if (!restoring && facts.role == PageRole::DOCUMENT) {
    auto view = setting::WorkView::create_with_names(icon, numbered, database, schema, object, extend);
    view->set_view(page_type.name);
    m_work_views[page] = view;
    m_layout->open(view);
    m_pane_favorite->refresh();
  }

  // The dock asks before it closes a modified page: saving runs the page's own save.
  PanelSaveDelegate* delegate = panel_save_delegate_new();
  panel_save_delegate_set_title(delegate, numbered.c_str());
  panel_save_delegate_set_icon_name(delegate, icon.c_str());
  helpers::SignalGuard::connect(
      delegate, "save",
      [](PanelSaveDelegate*, GTask* task, gpointer data) -> gboolean {
        auto* weak = static_cast<helpers::WeakObject<Gtk::Widget>*>(data);
        auto widget = weak->get();
        auto* page = widget ? dynamic_cast<Worksheet*>(widget.get()) : nullptr;
        if (!page) {
          g_task_return_boolean(task, FALSE);
          return TRUE;
        }
        g_object_ref(task);
        page->save_async([page, task](const std::shared_ptr<AsyncResult<void>>& result) {
          try {
            page->save_finish(result);
            panel_widget_set_modified(page->panel_gobj(), FALSE);
            g_task_return_boolean(task, TRUE);
          } catch (const Glib::Error& error) {
            g_task_return_error(task, g_error_copy(error.gobj()));
          } catch (const std::exception& error) {
            g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", error.what());
          }
          g_object_unref(task);
        });
        return TRUE;
      },
      new helpers::WeakObject<Gtk::Widget>(Glib::RefPtr<Gtk::Widget>(page, [](Gtk::Widget*) {})),
      [](gpointer data, GClosure*) { delete static_cast<helpers::WeakObject<Gtk::Widget>*>(data); }, GConnectFlags(0));
  // The page goes when the user discards it, or once "Save" in the question has written it.
  for (const char* signal : {"discard", "close"})
    helpers::SignalGuard::connect(
        delegate, signal, [](PanelSaveDelegate*, gpointer widget) { panel_widget_force_close(PANEL_WIDGET(widget)); },
        page->panel_gobj());
  panel_widget_set_save_delegate(page->panel_gobj(), delegate);
  g_object_unref(delegate);

  panel_grid_add(m_grid, page->panel_gobj());
  panel_widget_raise(page->panel_gobj());
  focus_page(*page);
  return page;
}

void Workspace::present_page(Worksheet& page) {
  show_worksheet(page);
  focus_page(page);
}

void Workspace::focus_page(Worksheet& page) {
  m_focus_page.disconnect();
  helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(&page, [](Gtk::Widget*) {}));
  m_focus_page = Glib::signal_idle().connect([this, weak] {
    auto widget = weak.get();
    auto* page = widget ? dynamic_cast<Worksheet*>(widget.get()) : nullptr;
    if (!page || page->is_closed()) return false;
    if (page->get_mapped()) {
      page->take_focus();
    } else {
      m_focus_page = page->signal_map().connect([this, page] {
        m_focus_page.disconnect();
        page->take_focus();
      });
    }
    return false;
  });
}

bool Workspace::offer_key_to_page(guint keyval, Gdk::ModifierType state) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(m_grid));
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  // Inside a page the page had the key already.
  if (focus && gtk_widget_get_ancestor(focus, PANEL_TYPE_WIDGET)) return false;
  GtkWidget* frame = focus ? gtk_widget_get_ancestor(focus, PANEL_TYPE_FRAME) : nullptr;
  if (focus && !frame) return false;
  Worksheet* page = frame ? worksheet_of(panel_frame_get_visible_child(PANEL_FRAME(frame))) : visible_page();
  return page && helpers::KeyActions::offer(*page, keyval, state);
}

Worksheet* Workspace::page_of_object(const contracts::ide::PageType& kind, const std::string& database,
                                     const std::string& schema, const std::string& object,
                                     const std::string& extend) const {
  using Identity = contracts::ide::PageType::Identity;
  if (kind.identity == Identity::NONE || (kind.identity == Identity::EXTEND ? extend : object).empty()) return nullptr;
  for (auto it = m_worksheets.rbegin(); it != m_worksheets.rend(); ++it) {
    Worksheet* page = *it;
    if (std::type_index(typeid(*page)) != kind.type) continue;
    // Callers that know no schema apart from the database leave it empty.
    const bool same_schema = schema.empty() || page->get_schema().empty() || page->get_schema() == schema;
    // The extend of a page named by its object is the page's own (a designer keeps its statement there).
    const bool same_extend = kind.identity == Identity::OBJECT || page->get_extend() == extend;
    if (page->get_database() == database && same_schema && page->get_object() == object && same_extend) return page;
  }
  return nullptr;
}

Worksheet* Workspace::page_of_record(const setting::WorkView& view) const {
  for (const auto& [page, record] : m_work_views)
    if (record.get() == &view) return page;
  // A record read from the file stands apart from the open page's own: the same coordinates are the same page.
  for (const auto& [page, record] : m_work_views)
    if (record->get_view() == view.get_view() && record->get_title() == view.get_title() &&
        record->get_database() == view.get_database() && record->get_schema() == view.get_schema() &&
        record->get_object() == view.get_object() && record->get_extend() == view.get_extend())
      return page;
  return nullptr;
}

void Workspace::follow_page_object(Worksheet& page, const std::string& property) {
  auto found = m_work_views.find(&page);
  if (found == m_work_views.end()) return;
  auto& record = found->second;
  if (property == "database") {
    record->set_database(page.get_database());
  } else if (property == "schema") {
    record->set_schema(page.get_schema());
  } else if (property == "object" || property == "title") {
    if (property == "object") record->set_object(page.get_object());
    const char* title = panel_widget_get_title(page.panel_gobj());
    record->set_title(title ? title : "");
  } else if (property == "extend") {
    // Only where the extend names the object: elsewhere it is a file the page took in, which the
    // record keeps.
    const auto* kind = PageRegistry::get_default().find(typeid(page));
    if (!kind || kind->identity != contracts::ide::PageType::Identity::EXTEND) return;
    record->set_extend(page.get_extend());
  } else {
    return;
  }
  m_pane_favorite->refresh();
}

void Workspace::build_repository_async(const Connection& connection, Callback<void> callback) {
  m_connection = connection;
  auto server = connection ? connection->get_server() : nullptr;
  m_uuid = server ? server->get_uuid() : std::string();
  if (server && vossa::foundation::Services::container()) {
    // The snippet set of the user's snippet scope, shared with every workspace of that scope.
    auto settings = helpers::ServiceHelper::setting();
    auto storage = settings ? settings->get_storage() : nullptr;
    if (storage && !storage->get_user_data().empty())
      m_snippet_key = intellisense::DataHostManager::get_singleton().register_scope(
          settings->get_general() ? settings->get_general()->get_snippet_mode() : 0, *server, storage->get_user_data());
  }
  load_toolbar(server ? server->get_provider() : std::string());
  // The tree opens on the database the workspace worked in when it last closed.
  if (!m_folder.empty()) {
    auto last = setting::LayoutSetting::create();
    try {
      last->load(Glib::build_filename(m_folder, "layout.json"));
    } catch (const Glib::Error&) {
      // The layout's own load tells what is wrong with the file.
    }
    m_pane_repository->set_start_database(last->get_database());
  }
  m_pane_repository->initialize_async(*this, connection, [this, callback](const auto& result) {
    try {
      m_pane_repository->initialize_finish(result);
    } catch (const Glib::Error& error) {
      LoggingService::warning(nullptr, "Failed to build the object tree: %s", error.what());
    }
    for (auto* page : m_worksheets)
      if (is_listing_page(*page) && !page->get_connection()) initialize_explorer(*page);
    m_files_timer = Glib::signal_timeout().connect(
        [this] {
          load_local_files();
          return false;
        },
        500);
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  });
}

void Workspace::build_repository_finish(const Result<void>& result) {
  if (result) result->get();
}

void Workspace::load_toolbar(const std::string& provider) {
  Gtk::ToggleButton* first = nullptr;
  for (const auto& row : object_buttons(provider)) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>();
    button->set_child(*button_content(row.icon, _(row.label)));
    button->set_action_name(row.action);
    set_target(*button, row.target);
    button->set_tooltip_text(_(row.tooltip));
    button->add_css_class("flat");
    if (first) button->set_group(*first);
    else first = button;
    m_toolbar->append(*button);
  }
  try {
    auto builder = Gtk::Builder::create_from_resource("/app/gtk/workspace_menus.ui");
    gchar* lower = g_ascii_strdown(provider.c_str(), -1);
    auto menu = std::dynamic_pointer_cast<Gio::MenuModel>(builder->get_object(std::string("menu_") + lower));
    g_free(lower);
    if (menu) {
      auto* others = Gtk::make_managed<Gtk::MenuButton>();
      others->set_child(*button_content("orvandel-object-others", _("Others")));
      others->set_always_show_arrow(true);
      others->set_menu_model(menu);
      others->add_css_class("flat");
      m_toolbar->append(*others);
    }
  } catch (const Glib::Error& error) {
    dialogs::MessageBox::error(*this, Glib::ustring::compose(_("Failed to load database menu: %1"), error.what()), "");
  }
  m_toolbar->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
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
  for (const auto& row : tools_first) add_tool(row);
  m_toolbar->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
  m_tools_menu = helpers::ActionHelper::build_tools_menu({
      {"orvandel-feature-synchronization", _("Data synchronization"), "tools.sync-data", "", ""},
      {"orvandel-feature-synchronization", _("Structure synchronization"), "tools.sync-structure", "", ""},
  });
  for (const auto& row : tools_second) add_tool(row);
  auto* space = Gtk::make_managed<Gtk::Label>();
  space->set_hexpand(true);
  space->add_css_class("empty");
  m_toolbar->append(*space);
  // Buttons added after the toolbar was set up take its style too.
  m_toolbar->set_style(m_toolbar->get_style());
  m_toolbar->set_size(m_toolbar->get_size());
}

void Workspace::load_local_files() {
  if (m_folder.empty()) return;
  // The panes list where the pages save their files.
  auto server = m_connection ? m_connection->get_server() : nullptr;
  auto files = [&](const char* kind) {
    return server ? helpers::UserFolders::files_of(server->get_provider(), server->get_title(), kind, m_folder)
                  : Glib::build_filename(m_folder, kind);
  };
  m_pane_query->initialize(files("Script"));
  m_pane_model->initialize(files("Model"));
}

bool Workspace::update_statusbar() {
  auto* page = visible_page();
  auto* view = current_editor();
  const bool executable = view != nullptr;
  const bool wide = panel_dock_get_reveal_start(m_dock);
  m_editor_language->set_visible(executable && wide);
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
           m_editor_line_ending, m_editor_encoding, m_editor_indentation, m_editor_word_wrap, m_editor_position})
    widget->set_visible(executable);
  if (page) m_client_message->set_text(page->get_message());
  if (!view) return true;
  const std::string position = view->get_position();
  const auto colon = position.find(':');
  const std::string line = position.substr(0, colon);
  const std::string column = colon == std::string::npos ? "" : position.substr(colon + 1);
  // Counted from the bounds: the selection may be the whole of a large file, twice a second.
  GtkTextIter start, end;
  const bool selected = gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(view->buffer), &start, &end);
  int count = 0;
  if (!selected) {
    int cursor = 0;
    g_object_get(view->buffer, "cursor-position", &cursor, nullptr);
    count = cursor + 1;
  } else {
    count = gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(&start);
  }
  const char* format = wide ? (selected ? "Ln %1, Col %2, Sel %3" : "Ln %1, Col %2, Pos %3") : "%1,%2,%3";
  m_editor_position->set_label(Glib::ustring::compose(format, line, column, count));
  update_indent_style_label(*view);
  // Setting the same state would still emit "toggled" and rewrite the wrap mode.
  const bool wraps = gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view->editor)) != GTK_WRAP_NONE;
  if (m_editor_word_wrap->get_active() != wraps) m_editor_word_wrap->set_active(wraps);
  const auto ending = view->get_line_ending();
  m_editor_line_ending->set_label(ending == GTK_SOURCE_NEWLINE_TYPE_LF   ? "LF"
                                  : ending == GTK_SOURCE_NEWLINE_TYPE_CR ? "CR"
                                                                         : "CRLF");
  const auto* encoding = view->get_encoding();
  m_editor_encoding->set_label(encoding ? gtk_source_encoding_get_charset(encoding) : "UTF-8");
  m_editor_language->set_label(view->get_language());
  return true;
}

void Workspace::follow_width(int width) {
  const bool wide = width >= 600, narrow = width <= 480;
  if (m_wide == wide && m_narrow == narrow) return;
  const bool wide_changed = m_wide != wide, narrow_changed = m_narrow != narrow;
  m_wide = wide;
  m_narrow = narrow;
  // Not while allocating: revealing a dock asks for a new allocation.
  Glib::signal_idle().connect_once([this, closing = m_cancellable, wide, narrow, wide_changed, narrow_changed] {
    if (closing->is_cancelled() || !m_dock) return;
    if (wide_changed) panel_dock_set_reveal_end(m_dock, wide);
    if (narrow_changed) {
      panel_dock_set_reveal_start(m_dock, !narrow);
      m_client_message->set_visible(!narrow);
    }
  });
}

bool Workspace::toggle_layout() {
  bool shown = m_toolview->get_visible();
  m_toolview->set_visible(!shown);
  m_statusbar->set_visible(!shown);
  panel_dock_set_reveal_start(m_dock, !shown);
  panel_dock_set_reveal_end(m_dock, !shown);
  return shown;
}

void Workspace::refresh_favorites() { m_pane_favorite->refresh(); }

void Workspace::initialize_favorites() {
  m_pane_favorite->initialize(m_layout, [this](const std::shared_ptr<setting::WorkView>& view) {
    const auto* type = get_page_type(view->get_view());
    if (!type) {
      LoggingService::warning(nullptr, "Page type is not registered: %s", view->get_view().c_str());
      return;
    }
    // A recent or favourite whose page is open brings that page forward.
    if (auto* open = page_of_record(*view)) {
      present_page(*open);
      return;
    }
    // The page gets a record of its own in the open layout: the favourite or recent it came from
    // stays what it is, and closing the page forgets the page.
    build_page(*type, view->get_title(), view->get_icon(), view->get_database(), view->get_schema(), view->get_object(),
               view->get_extend(), false, false);
  });
}

// --- saving, layout and closing ---

namespace {

// Saves pages[index..] one after the other, then calls back. Each step holds what it needs: no
// function holds itself, so nothing is freed while it runs.
void save_pages_from(std::shared_ptr<std::vector<Worksheet*>> pages, std::size_t index,
                     vossa::foundation::AsyncCallback<void> callback) {
  if (index == pages->size()) {
    if (callback) callback(std::make_shared<AsyncResult<void>>());
    return;
  }
  auto* page = (*pages)[index];
  page->save_async([page, pages, index, callback = std::move(callback)](const auto& result) {
    try {
      page->save_finish(result);
    } catch (const Glib::Error& error) {
      LoggingService::warning(nullptr, "Failed to save page: %s", error.what());
    }
    save_pages_from(pages, index + 1, callback);
  });
}

}  // namespace

void Workspace::save_async(Callback<void> callback) { save_pages_async(true, std::move(callback)); }

void Workspace::save_pages_async(bool server_edits, Callback<void> callback) {
  auto dirty = std::make_shared<std::vector<Worksheet*>>();
  for (auto* page : m_worksheets)
    if (page->get_dirty() && (server_edits || !page->get_server_edits())) dirty->push_back(page);
  save_pages_from(dirty, 0, std::move(callback));
}

std::vector<Worksheet*> Workspace::get_server_edits() const {
  std::vector<Worksheet*> pages;
  for (auto* page : m_worksheets)
    if (page->get_dirty() && page->get_server_edits()) pages.push_back(page);
  return pages;
}

const char* Workspace::save_on_close_note() {
  return _(
      "Save keeps the pages' unsaved work. Edits that would change the server are written only if you "
      "say so next.");
}

void Workspace::ask_server_edits_async(Gtk::Widget& parent, const std::vector<Worksheet*>& pages,
                                       std::function<void(const std::string&)> answer) {
  std::string names;
  for (auto* page : pages) {
    const char* title = panel_widget_get_title(page->panel_gobj());
    names += std::string("\n") + (title ? title : page->get_object().c_str());
  }
  // Enter writes nothing: the server is changed only by a choice of its own.
  dialogs::MessageBox::ask_async(
      parent, _("Write pending edits to the server?"),
      Glib::ustring::compose(_("Saving would write the unsaved edits of these pages to the server:\n%1\n\n"
                               "Edits not written are dropped."),
                             names),
      {{"cancel", _("_Cancel")}, {"drop", _("_Drop Edits"), true}, {"write", _("_Write to Server")}}, "cancel",
      "cancel", [answer = std::move(answer)](const dialogs::MessageBox::AnswerResult& result) {
        answer(dialogs::MessageBox::ask_save_finish(result));
      });
}

void Workspace::save_finish(const Result<void>& result) {
  if (result) result->get();
}

std::string Workspace::cache_folder() const { return Glib::build_filename(m_folder, "AutoSave"); }

namespace {

contracts::ide::IKeepsPlace::Place place_of(Worksheet& page) {
  if (auto* keeps = dynamic_cast<contracts::ide::IKeepsPlace*>(&page)) return keeps->get_place();
  contracts::ide::IKeepsPlace::Place place;
  if (auto* editor = dynamic_cast<contracts::IViewExecutable*>(&page)) {
    editor->get_cursor_position(&place.row, &place.column);
    place.has_cursor = true;
  }
  return place;
}

void put_place(Worksheet& page, const contracts::ide::IKeepsPlace::Place& place) {
  if (auto* keeps = dynamic_cast<contracts::ide::IKeepsPlace*>(&page)) keeps->set_place(place);
  else if (auto* editor = dynamic_cast<contracts::IViewExecutable*>(&page))
    editor->set_cursor_position(place.row, place.column);
}

}  // namespace

void Workspace::schedule_backup() {
  if (m_closed || m_folder.empty() || !m_connection) return;
  m_backup_timer.disconnect();
  m_backup_timer = Glib::signal_timeout().connect(
      [this] {
        backup_pages();
        return false;
      },
      static_cast<unsigned>(m_backup_delay.count()));
}

void Workspace::backup_pages() {
  if (m_closed) return;
  if (m_saving_layout) {
    m_backup_again = true;
    return;
  }
  save_layout_async({});
}

void Workspace::save_layout_async(Callback<void> callback) {
  auto pages = std::make_shared<std::vector<Worksheet*>>(m_worksheets);
  m_saving_layout = true;
  save_layout_from(0, pages, [this, callback = std::move(callback)](const Result<void>& result) {
    m_saving_layout = false;
    if (callback) callback(result);
    if (m_backup_again && !m_closed) {
      m_backup_again = false;
      backup_pages();
    }
  });
}

void Workspace::save_layout_from(std::size_t index, std::shared_ptr<std::vector<Worksheet*>> pages,
                                 Callback<void> callback) {
  // Only our own backups are ever removed, never a file a record names elsewhere.
  auto drop_backup = [this](const std::string& path) {
    if (!path.empty() && Glib::path_get_dirname(path) == cache_folder()) g_remove(path.c_str());
  };
  for (; index < pages->size(); ++index) {
    auto* page = (*pages)[index];
    if (is_listing_page(*page)) continue;
    auto view = m_work_views.find(page);
    if (view == m_work_views.end()) continue;
    const auto& record = view->second;
    record->set_dirty(page->get_dirty());
    const auto place = place_of(*page);
    if (place.has_cursor) {
      record->set_row(place.row);
      record->set_column(place.column);
    }
    if (place.has_extend) record->set_extend(place.extend);
    auto* recoverable = dynamic_cast<contracts::IRecoverable*>(page);
    if (!recoverable) continue;
    if (!page->get_dirty()) {
      // A backup of text since saved would come back over the saved file.
      drop_backup(record->get_cached());
      record->set_cached("");
      continue;
    }
    // Unsaved content goes to the cache folder; the next open restores it.
    helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(page, [](Gtk::Widget*) {}));
    recoverable->backup_async(cache_folder(),
                              [this, index, pages, callback, recoverable, record, weak, drop_backup,
                               closing = m_cancellable](const std::shared_ptr<AsyncResult<std::string>>& result) {
                                // The page wrote its backup on its own time: the workspace may have gone meanwhile.
                                if (closing->is_cancelled()) return;
                                try {
                                  if (weak.get()) {
                                    const std::string previous = record->get_cached();
                                    const std::string written = recoverable->backup_finish(result);
                                    record->set_cached(written);
                                    if (!written.empty() && previous != written) drop_backup(previous);
                                  }
                                } catch (const Glib::Error& error) {
                                  LoggingService::warning(nullptr, "Failed to cache content: %s", error.what());
                                }
                                save_layout_from(index + 1, pages, callback);
                              });
    return;
  }
  if (!m_folder.empty()) {
    if (m_connection) m_layout->set_database(actions::core::work_place(*this).database);
    try {
      m_layout->save_as(Glib::build_filename(m_folder, "layout.json"));
    } catch (const Glib::Error& error) {
      LoggingService::error(nullptr, "Failed to save workspace layout: %s", error.what());
    }
  }
  if (callback) callback(std::make_shared<AsyncResult<void>>());
}

void Workspace::save_layout_finish(const Result<void>& result) {
  if (result) result->get();
}

void Workspace::load_layout_async(Callback<int> callback) {
  try {
    m_layout->load(Glib::build_filename(m_folder, "layout.json"));
  } catch (const Glib::Error& error) {
    LoggingService::error(nullptr, "Failed to load workspace layout: %s", error.what());
    initialize_favorites();
    if (callback)
      vossa::foundation::invoke_on_main_loop([callback] { callback(std::make_shared<AsyncResult<int>>(0)); },
                                             G_PRIORITY_DEFAULT);
    return;
  }
  initialize_favorites();
  restore_from(0, std::move(callback));
}

void Workspace::restore_from(std::size_t index, Callback<int> callback) {
  // The records are the layout's own: later saves update them in place.
  auto views = m_layout->get_views();
  for (; index < views.size(); ++index) {
    const auto& record = views[index];
    const auto* type = PageRegistry::get_default().find(record->get_view());
    if (!type) {
      LoggingService::warning(nullptr, "Page type is not registered: %s", record->get_view().c_str());
      continue;
    }
    auto* sheet = dynamic_cast<Worksheet*>(build_page(*type, record->get_title(), record->get_icon(),
                                                      record->get_database(), record->get_schema(),
                                                      record->get_object(), record->get_extend(), false, true));
    if (!sheet) continue;
    set_work_view(*sheet, record);
    contracts::ide::IKeepsPlace::Place place;
    place.has_cursor = true;
    place.row = record->get_row();
    place.column = record->get_column();
    place.has_extend = true;
    place.extend = record->get_extend();
    auto* recoverable = dynamic_cast<contracts::IRecoverable*>(sheet);
    const std::string cached = record->get_cached();
    if (!recoverable || cached.empty() || !Glib::file_test(cached, Glib::FileTest::IS_REGULAR)) {
      put_place(*sheet, place);
      continue;
    }
    helpers::WeakObject<Gtk::Widget> weak(Glib::RefPtr<Gtk::Widget>(sheet, [](Gtk::Widget*) {}));
    recoverable->restore_async(cached, record->get_dirty(),
                               [this, index, callback, recoverable, cached, sheet, place, weak](const auto& result) {
                                 try {
                                   recoverable->restore_finish(result);
                                 } catch (const Glib::Error& error) {
                                   LoggingService::warning(nullptr, "Failed to restore content: %s", error.what());
                                 }
                                 g_remove(cached.c_str());
                                 if (weak.get()) put_place(*sheet, place);
                                 restore_from(index + 1, callback);
                               });
    return;
  }
  int count = static_cast<int>(m_layout->get_views().size());
  if (callback)
    vossa::foundation::invoke_on_main_loop([callback, count] { callback(std::make_shared<AsyncResult<int>>(count)); },
                                           G_PRIORITY_DEFAULT);
}

int Workspace::load_layout_finish(const Result<int>& result) { return result ? result->get() : 0; }

Glib::RefPtr<Gio::ListModel> Workspace::get_snippets() {
  if (m_snippet_key.empty()) return {};
  return intellisense::DataHostManager::get_singleton().get_snippets(m_snippet_key);
}

void Workspace::try_close(AdwTabPage* page) {
  if (!m_connection) {
    m_statusbar_timer.disconnect();
    if (m_tab_view && page) adw_tab_view_close_page_finish(m_tab_view, page, TRUE);
    m_closed = true;
    m_signal_closed.emit();
    return;
  }
  ask_pages_to_close(0, std::make_shared<std::vector<Worksheet*>>(m_worksheets), true, [this, page](bool agreed) {
    if (agreed) save_layout_async([this, page](const auto&) { closing_steps(page); });
    else ask_to_save(page);
  });
}

void Workspace::ask_pages_to_close(std::size_t index, std::shared_ptr<std::vector<Worksheet*>> pages, bool agreed,
                                   std::function<void(bool)> done) {
  // A page that left meanwhile has nothing to say.
  while (index < pages->size() &&
         std::find(m_worksheets.begin(), m_worksheets.end(), (*pages)[index]) == m_worksheets.end())
    ++index;
  if (index == pages->size()) {
    done(agreed);
    return;
  }
  auto* sheet = (*pages)[index];
  sheet->agree_to_close_async(
      [this, index, pages, agreed, done = std::move(done), sheet, closing = m_cancellable](const auto& result) {
        if (closing->is_cancelled()) return;
        // A page that left while it answered is gone: nothing of it is lost.
        bool yes = true;
        if (std::find(m_worksheets.begin(), m_worksheets.end(), sheet) != m_worksheets.end()) {
          try {
            yes = sheet->agree_to_close_finish(result);
          } catch (const Glib::Error& error) {
            LoggingService::warning(nullptr, "Failed to ask a page: %s", error.what());
            yes = false;
          }
        }
        ask_pages_to_close(index + 1, pages, agreed && yes, done);
      });
}

void Workspace::ask_to_save(AdwTabPage* page) {
  dialogs::MessageBox::ask_save_async(*this, _("Do you want to save changes?"), save_on_close_note(), "", "",
                                      [this, page](const auto& result) {
                                        std::string answer = dialogs::MessageBox::ask_save_finish(result);
                                        if (answer == "discard") {
                                          save_layout_async([this, page](const auto&) { closing_steps(page); });
                                        } else if (answer == "save") {
                                          save_then_close(page);
                                        } else if (m_tab_view && page) {
                                          adw_tab_view_close_page_finish(m_tab_view, page, FALSE);
                                        }
                                      });
}

void Workspace::save_then_close(AdwTabPage* page) {
  auto go = [this, page](bool server_edits) {
    save_pages_async(server_edits, [this, page](const auto&) {
      save_layout_async([this, page](const auto&) { closing_steps(page); });
    });
  };
  const auto server = get_server_edits();
  if (server.empty()) {
    go(false);
    return;
  }
  // Saving on the way out writes to the server only what the user names.
  ask_server_edits_async(*this, server, [this, page, go](const std::string& answer) {
    if (answer == "write") go(true);
    else if (answer == "drop") go(false);
    else if (m_tab_view && page) adw_tab_view_close_page_finish(m_tab_view, page, FALSE);
  });
}

void Workspace::closing_steps(AdwTabPage* page) {
  // Finishing the tab's close request may drop the tab view's hold on this widget: it stays until
  // the steps are done.
  reference();
  stop_work();
  // The pages stop their work before the connection goes.
  for (auto* sheet : m_worksheets) sheet->close();
  m_pane_repository->close();
  if (m_tab_view && page) adw_tab_view_close_page_finish(m_tab_view, page, TRUE);
  auto& registry = intellisense::DataHostManager::get_singleton();
  if (auto host = registry.get_datahost(m_uuid)) host->set_thread_exited(true);
  if (!m_uuid.empty() && m_snippet_key == m_uuid) registry.shutdown_snippets(m_uuid);
  // The connection is shared: the workspace gives its hold back and the connection manager
  // closes it when no other holder is left.
  if (m_connection) business::ConnectionManager::get_singleton().release(m_connection);
  m_connection.reset();
  m_closed = true;
  m_signal_closed.emit();
  unreference();
}

// --- page commands ---

void Workspace::action_tab_save() {
  if (auto* page = visible_page())
    page->save_async([page](const auto& result) {
      try {
        page->save_finish(result);
      } catch (const Glib::Error& error) {
        LoggingService::warning(nullptr, "Failed to save page: %s", error.what());
      }
    });
}

void Workspace::action_favorite() {
  if (m_layout->is_full()) {
    dialogs::MessageBox::ask_yes_no_async(*this, _("Orvandel"),
                                          _("The favorite pool is full, do you want to enlarge the count of the pool?"),
                                          true, "", "", [](const auto& result) {
                                            if (dialogs::MessageBox::ask_yes_no_finish(result) == "yes")
                                              helpers::ActionHelper::activate_action("workbench", "preferences");
                                          });
    return;
  }
  auto* page = visible_page();
  if (!page) return;
  const char* icon = panel_widget_get_icon_name(page->panel_gobj());
  const char* title = panel_widget_get_title(page->panel_gobj());
  auto view = setting::WorkView::create_with_names(icon ? icon : "", title ? title : "", page->get_database(),
                                                   page->get_schema(), page->get_object(), page->get_extend());
  view->set_view(PageRegistry::get_default().name_of(typeid(*page)));
  m_layout->favor(view);
  m_pane_favorite->refresh();
}

// The dock of this toolkit version has no pinned tabs: pinning leaves the page as it is.
void Workspace::action_tab_pin() {}

void Workspace::action_tab_unpin() {}

void Workspace::action_tab_close_this() {
  if (auto* page = visible_page()) panel_widget_close(page->panel_gobj());
}

}  // namespace orvandel::interface::workspace
