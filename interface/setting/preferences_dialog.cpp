#include "interface/setting/preferences_dialog.hpp"

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>

#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/data_tool_setting.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/core/object.hpp"
#include "marnel/setting/network_setting.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::setting {

using model::core::Object;
using model::core::PropertyValue;
using model::core::ValueKind;

namespace {

constexpr const char* SHORTCUT_ICON = "preferences-desktop-keyboard-shortcuts-symbolic";
constexpr const char* GUIDE_ACTION = "app.test-action";

// The value of a number row in the property's own kind.
PropertyValue number_value(ValueKind kind, double value) {
  switch (kind) {
    case ValueKind::FLOAT:
    case ValueKind::DOUBLE:
      return PropertyValue::from_double(kind, value);
    case ValueKind::UCHAR:
    case ValueKind::UINT:
    case ValueKind::ULONG:
    case ValueKind::UINT64:
    case ValueKind::FLAGS:
      return PropertyValue::from_unsigned(kind, static_cast<std::uint64_t>(value < 0 ? 0 : value));
    default:
      return PropertyValue::from_signed(kind, static_cast<std::int64_t>(value));
  }
}

ValueKind kind_of(const Object& section, const char* property) {
  const auto* info = section.get_class_info().find_property(property);
  return info ? info->kind : ValueKind::NONE;
}

AdwPreferencesPage* new_page(const char* name, const char* icon, const char* title) {
  auto* page = ADW_PREFERENCES_PAGE(adw_preferences_page_new());
  gtk_widget_set_name(GTK_WIDGET(page), name);
  adw_preferences_page_set_name(page, name);
  adw_preferences_page_set_icon_name(page, icon);
  adw_preferences_page_set_title(page, title);
  return page;
}

struct RowData {
  PreferencesDialog* dialog;
  Object* section;
  std::string property;
  std::vector<int> values;
};

}  // namespace

PreferencesDialog::PreferencesDialog(std::shared_ptr<UserSetting> settings)
    : Glib::ObjectBase("OrvandelPreferencesDialog"), m_settings(std::move(settings)) {
  set_title(_("Settings"));
  set_default_size(600, 600);
  adw_preferences_window_set_search_enabled(adw_gobj(), TRUE);
  build_pages();
  signal_close_request().connect([this] { return window_close_request_handler(); }, false);
  // Bindings fired their change signals while the dialog was built: those are no change.
  m_state = 1;
}

PreferencesDialog::~PreferencesDialog() = default;

GtkWidget* PreferencesDialog::get_row(const std::string& id) const {
  for (const auto& [name, widget] : m_rows)
    if (name == id) return widget;
  return nullptr;
}

void PreferencesDialog::restart_notice() {
  if (m_notice_shown) return;
  m_notice_shown = true;
  AdwToast* toast = adw_toast_new(_("This options with yellow background require restart to take effect."));
  adw_toast_set_timeout(toast, 10);
  adw_preferences_window_add_toast(adw_gobj(), toast);
}

void PreferencesDialog::row_changed(const std::string& name, bool restart) {
  if (m_state == 0) return;
  m_state = 2;
  if (name.rfind("EDITOR", 0) == 0) m_settings->get_editor()->signal_changed().emit();
  if (restart) restart_notice();
}

AdwPreferencesGroup* PreferencesDialog::add_group(AdwPreferencesPage* page, const char* title,
                                                  const char* description) {
  auto* group = ADW_PREFERENCES_GROUP(adw_preferences_group_new());
  adw_preferences_group_set_title(group, title);
  if (description) adw_preferences_group_set_description(group, description);
  adw_preferences_page_add(page, group);
  return group;
}

GtkWidget* PreferencesDialog::add_switch(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                                         const char* property, const char* name) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  GtkWidget* toggle = gtk_switch_new();
  gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
  gtk_widget_set_name(toggle, name ? name : id);
  gtk_switch_set_active(GTK_SWITCH(toggle), section.get_property(property).get_bool());
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), toggle);
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), toggle);
  auto* data = new RowData{this, &section, property, {}};
  g_signal_connect_data(
      toggle, "notify::active", G_CALLBACK(+[](GtkSwitch* sender, GParamSpec*, RowData* d) {
        d->section->set_property(d->property, PropertyValue::from_bool(gtk_switch_get_active(sender)));
        d->dialog->row_changed(gtk_widget_get_name(GTK_WIDGET(sender)), false);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, toggle);
  return toggle;
}

GtkWidget* PreferencesDialog::add_spin(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                                       const char* property, double lower, double upper, double step,
                                       const char* name) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  GtkWidget* spin = gtk_spin_button_new_with_range(lower, upper, step);
  gtk_widget_set_valign(spin, GTK_ALIGN_CENTER);
  gtk_widget_set_name(spin, name ? name : id);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), section.get_property(property).get_double());
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), spin);
  auto* data = new RowData{this, &section, property, {}};
  g_signal_connect_data(
      spin, "value-changed", G_CALLBACK(+[](GtkSpinButton* sender, RowData* d) {
        const ValueKind kind = kind_of(*d->section, d->property.c_str());
        d->section->set_property(d->property, number_value(kind, gtk_spin_button_get_value(sender)));
        const std::string widget = gtk_widget_get_name(GTK_WIDGET(sender));
        d->dialog->row_changed(widget, widget.rfind("USER_", 0) == 0);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, spin);
  return spin;
}

GtkWidget* PreferencesDialog::add_combo(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                                        const char* property, const std::vector<const char*>& items, const char* name,
                                        const std::vector<int>& values) {
  std::vector<const char*> strings(items);
  strings.push_back(nullptr);
  GtkWidget* row = adw_combo_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  GtkStringList* model = gtk_string_list_new(strings.data());
  adw_combo_row_set_model(ADW_COMBO_ROW(row), G_LIST_MODEL(model));
  g_object_unref(model);
  gtk_widget_set_name(row, name ? name : id);
  // A stored value with no item of its own shows the first item; opening changes nothing.
  const std::int64_t stored = section.get_property(property).get_int64();
  guint position = 0;
  if (values.empty()) position = stored >= 0 && static_cast<size_t>(stored) < items.size() ? stored : 0;
  else
    for (guint i = 0; i < values.size(); ++i)
      if (values[i] == stored) position = i;
  adw_combo_row_set_selected(ADW_COMBO_ROW(row), position);
  auto* data = new RowData{this, &section, property, values};
  g_signal_connect_data(
      row, "notify::selected", G_CALLBACK(+[](AdwComboRow* sender, GParamSpec*, RowData* d) {
        const guint at = adw_combo_row_get_selected(sender);
        const double value = at < d->values.size() ? d->values[at] : at;
        d->section->set_property(d->property, number_value(kind_of(*d->section, d->property.c_str()), value));
        const std::string widget = gtk_widget_get_name(GTK_WIDGET(sender));
        d->dialog->row_changed(widget, widget == "RESTART" || widget == "LOCALE");
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, row);
  return row;
}

GtkWidget* PreferencesDialog::add_entry(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                                        const char* property, bool password, const char* name) {
  GtkWidget* row = password ? adw_password_entry_row_new() : adw_entry_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  gtk_widget_set_name(row, name ? name : id);
  const PropertyValue value = section.get_property(property);
  const std::string text = value.kind() == ValueKind::STRING ? value.get_string() : std::to_string(value.get_uint64());
  gtk_editable_set_text(GTK_EDITABLE(row), text.c_str());
  auto* data = new RowData{this, &section, property, {}};
  g_signal_connect_data(
      row, "changed", G_CALLBACK(+[](GtkEditable* sender, RowData* d) {
        const char* text = gtk_editable_get_text(sender);
        const ValueKind kind = kind_of(*d->section, d->property.c_str());
        if (kind == ValueKind::STRING) {
          d->section->set_property(d->property, PropertyValue::from_string(text));
        } else {
          // A number row takes only a number that fits the property.
          char* end = nullptr;
          const unsigned long number = std::strtoul(text, &end, 10);
          if (*text && end && *end == '\0' && number <= 65535) d->section->set_property(d->property, number_value(kind, number));
        }
        const std::string widget = gtk_widget_get_name(GTK_WIDGET(sender));
        d->dialog->row_changed(widget, widget.rfind("USER_", 0) == 0);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, row);
  return row;
}

GtkWidget* PreferencesDialog::add_color(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                                        const char* property) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GdkRGBA color{};
  // Text the toolkit cannot read shows as transparent black.
  if (!gdk_rgba_parse(&color, section.get_property(property).get_string().c_str())) color = GdkRGBA{0, 0, 0, 0};
  GtkWidget* button = gtk_color_button_new_with_rgba(&color);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(button), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_name(button, id);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), button);
  auto* data = new RowData{this, &section, property, {}};
  g_signal_connect_data(
      button, "notify::rgba", G_CALLBACK(+[](GObject* sender, GParamSpec*, RowData* d) {
        GdkRGBA rgba{};
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(sender), &rgba);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gchar* text = gdk_rgba_to_string(&rgba);
        d->section->set_property(d->property, PropertyValue::from_string(text));
        g_free(text);
        d->dialog->row_changed(gtk_widget_get_name(GTK_WIDGET(sender)), false);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, button);
  return button;
}

GtkWidget* PreferencesDialog::add_font(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                                       const char* property, const char* name) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* button = gtk_font_button_new();
  const std::string font = section.get_property(property).get_string();
  if (!font.empty()) gtk_font_chooser_set_font(GTK_FONT_CHOOSER(button), font.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_name(button, name ? name : id);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), button);
  auto* data = new RowData{this, &section, property, {}};
  g_signal_connect_data(
      button, "font-set", G_CALLBACK(+[](GtkWidget* sender, RowData* d) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gchar* text = gtk_font_chooser_get_font(GTK_FONT_CHOOSER(sender));
        G_GNUC_END_IGNORE_DEPRECATIONS
        d->section->set_property(d->property, PropertyValue::from_string(text ? text : ""));
        g_free(text);
        d->dialog->row_changed(gtk_widget_get_name(sender), false);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, button);
  return button;
}

void PreferencesDialog::build_pages() {
  auto& general = *m_settings->get_general();
  auto* page = new_page("general", "emblem-system-symbolic", _("General"));
  auto* group = add_group(page, _("Theme setting"));
  GtkWidget* locale = add_combo(group, "combo_app_locale", _("Preferred language"), general, "user-locale",
                                {_("Auto"), _("English"), _("Chinese (Mainland)"), _("Chinese simplified"),
                                 _("Chinese traditional")},
                                "LOCALE");
  adw_action_row_set_subtitle(ADW_ACTION_ROW(locale), _("A restart is required for the change in display language to take effect"));
  gtk_widget_add_css_class(locale, "warning");
  GtkWidget* theme = add_combo(group, "combo_app_theme", _("Preferred theme"), general, "color-scheme",
                               {"default", "force-light", "prefer-light", "prefer-dark", "force-dark"});
  g_signal_connect(theme, "notify::selected", G_CALLBACK(+[](AdwComboRow* row, GParamSpec*, gpointer) {
                     adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                                        static_cast<AdwColorScheme>(adw_combo_row_get_selected(row)));
                   }),
                   nullptr);
  add_entry(group, "entry_background_titlebar", _("App titlebar background"), general, "background-titlebar", false, "titlebar");
  add_entry(group, "entry_background_welcome", _("Welcome view background"), general, "background-welcome", false, "welcome");
  add_entry(group, "entry_background_connections", _("Connections view background"), general, "background-connections", false, "connections");
  group = add_group(page, _("Toolbar setting"));
  add_switch(group, "switch_toolbar_main_icon", _("Main toolbar large icon"), general, "toolbar-main-icon");
  add_switch(group, "switch_toolbar_main_text", _("Main toolbar label"), general, "toolbar-main-text");
  add_switch(group, "switch_toolbar_minor_text", _("Minor toolbar label"), general, "toolbar-minor-text");
  group = add_group(page, _("Connection view setting"));
  add_combo(group, "combo_starter_page", _("Default page"), general, "starter-page", {_("Iconic page"), _("Table page")}, "RESTART");
  add_spin(group, "scale_icon_size", _("Choosing connection icon size"), general, "connecton-icon-size", 32, 256, 1, "RESTART_SIZE");
  group = add_group(page, _("Snippet setting"));
  add_combo(group, "combo_snippet_mode", _("Snippet mode"), general, "snippet-mode", {_("App"), _("Database"), _("Connection")}, "RESTART");
  group = add_group(page, _("Favorite and recent view setting"));
  add_spin(group, "spin_favorite_limit", _("Favorite items maximum count"), general, "favorite", 1, 4294967295.0, 1);
  add_spin(group, "spin_recent_limit", _("Recent items maximum count"), general, "recent", 1, 4294967295.0, 1);
  group = add_group(page, _("Update setting"));
  add_switch(group, "switch_check_version", _("Check new version"), general, "check-updates-on-startup");
  add_switch(group, "switch_usage_events", _("Send anonymous usage events"), general, "usage-events");
  adw_preferences_window_add(adw_gobj(), page);

  auto& grid = *m_settings->get_datagrid();
  page = new_page("datagrid", "view-grid-symbolic", _("DataGrid"));
  group = add_group(page, _("Setup datagrid style and behavor"));
  add_combo(group, "combo_submit_mode", _("Prefer submit mode"), grid, "submit-mode",
            {_("Live mode"), _("Cache mode"), _("Transaction mode")});
  add_spin(group, "spin_page_limit", _("Page maximum records"), grid, "records-limit", 0, 10000, 10);
  add_font(group, "btn_font_datagrid", _("Font name and size"), grid, "font-with-size");
  const std::pair<const char*, const char*> colors[] = {
      {"color-bg-dark", N_("Background(dark) color")},   {"color-bg-light", N_("Background(light) color")},
      {"color-bg-dirty", N_("Background(dirty) color")}, {"color-text", N_("Text column color")},
      {"color-integer", N_("Integer column color")},     {"color-float", N_("Float column color")},
      {"color-datetime", N_("Date time column color")},  {"color-binary", N_("Binary column color")},
      {"color-spatial", N_("Spatial column color")},     {"color-compute", N_("Compute column color")},
      {"color-others", N_("Others column color")},       {"color-dbnull", N_("Null value color")},
      {"color-current", N_("Current value color")}};
  for (const auto& [property, title] : colors) add_color(group, property, _(title), grid, property);
  adw_preferences_window_add(adw_gobj(), page);

  auto& editor = *m_settings->get_editor();
  page = new_page("editor", "accessories-text-editor-symbolic", _("Editor"));
  group = add_group(page, _("Features"), _("Customize code editor features"));
  add_font(group, "btn_font_editor", _("Font name and size"), editor, "font-with-size", "EDITOR_FONT");
  add_switch(group, "switch_editor_tabs_instead", _("Insert spaces instead of tabs"), editor, "insert-tab-as-spaces", "EDITOR_TAB_INSTEAD");
  add_spin(group, "spin_editor_tab_width", _("Tab width(spaces)"), editor, "tab-width", 0, 16, 1, "EDITOR_TAB_WIDTH");
  add_switch(group, "switch_editor_indent_auto", _("Auto indent"), editor, "auto-indent", "EDITOR_INDENT_AUTO");
  add_spin(group, "spin_editor_indent_width", _("Indent width(spaces)"), editor, "indent-width", 0, 16, 1, "EDITOR_INDENT_WIDTH");
  add_switch(group, "switch_editor_line_number", _("Display line numbers"), editor, "display-line-numbers", "EDITOR_LINE_NUMBER");
  add_switch(group, "switch_editor_highlight_current", _("Highlight current line"), editor, "highlight-current-line", "EDITOR_HIGHLIGHT_CURRENT");
  add_switch(group, "switch_editor_highlight_bracket", _("Highlight matching brackets"), editor, "highlight-matching-brackets", "EDITOR_HIGHLIGHT_BRACKET");
  add_switch(group, "switch_editor_line_wrap", _("Enable text wrapping"), editor, "text-wrap", "EDITOR_LINE_WRAP");
  add_switch(group, "switch_editor_completion", _("Enable autocompletion"), editor, "autocompletion", "EDITOR_COMPLETION");
  add_switch(group, "switch_editor_folding", _("Enable code folding"), editor, "code-fold", "EDITOR_FOLD");
  add_switch(group, "switch_editor_highlight_syntax", _("Enable highlight syntax"), editor, "highlight-syntax", "EDITOR_HIGHLIGHT_SYNTAX");
  add_switch(group, "switch_editor_overview_map", _("Show overview map"), editor, "overview-map", "EDITOR_OVERVIEW");
  adw_preferences_window_add(adw_gobj(), page);

  auto& network = *m_settings->get_network();
  page = new_page("network", "network-wireless-symbolic", _("Network"));
  group = add_group(page, _("Setup network proxy"));
  add_switch(group, "switch_network_proxy", _("Enable proxy"), network, "proxy-using");
  add_combo(group, "combo_network_proxy_type", _("Proxy type"), network, "proxy-type", {"HTTP", "SOCKS"});
  add_entry(group, "entry_network_proxy_host", _("Proxy host"), network, "proxy-host");
  add_entry(group, "entry_network_proxy_port", _("Proxy port"), network, "proxy-port");
  add_entry(group, "entry_network_proxy_username", _("User name"), network, "proxy-username");
  add_entry(group, "entry_network_proxy_password", _("Password"), network, "proxy-password", true);
  adw_preferences_window_add(adw_gobj(), page);

  auto& logging = *m_settings->get_logging();
  page = new_page("logging", "dialog-information-symbolic", _("Logging"));
  group = add_group(page, _("Setup file logger properties"));
  add_combo(group, "combo_logging_filesize", _("Max log file size"), logging, "file-size-max",
            {"1 MB", "2 MB", "5 MB", "10 MB"}, nullptr, {1, 2, 5, 10});
  add_combo(group, "combo_logging_loglevel", _("Logger level"), logging, "logger-level",
            {_("Level risky"), _("Level plain"), _("Level debug")});
  adw_preferences_window_add(adw_gobj(), page);

  auto& storage = *m_settings->get_storage();
  page = new_page("storage", "system-file-manager-symbolic", _("Storage"));
  group = add_group(page, _("User file locations"));
  add_entry(group, "entry_storage_user_data", _("User data location"), storage, "user-data", false, "USER_DATA");
  add_entry(group, "entry_storage_user_logs", _("Logs file location"), storage, "user-logs", false, "USER_LOGS");
  adw_preferences_window_add(adw_gobj(), page);

  page = new_page("tools", "applications-utilities-symbolic", _("Tools"));
  group = add_group(page, _("Setup prefer tools"));
  add_entry(group, "entry_external_editor", _("External editor"), *m_settings->get_datatool(), "external-editor");
  adw_preferences_window_add(adw_gobj(), page);

  m_shortcut_page = new_page("shortcut", SHORTCUT_ICON, _("Shortcut"));
  group = add_group(m_shortcut_page, _("Guide to update shortcut"),
                    _("Press key combination on the shortcut row directly to update shortcut, Backspace key to "
                      "delete the shortcut"));
  GtkWidget* guide = shortcut_row(GUIDE_ACTION, "<Ctrl><Shift>p");
  adw_preferences_group_add(group, guide);
  m_rows.emplace_back("action_row_example", guide);
  adw_preferences_window_add(adw_gobj(), m_shortcut_page);
  // The shortcut page fills itself the first time it is shown.
  g_signal_connect(adw_gobj(), "notify::visible-page", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     auto* dialog = static_cast<PreferencesDialog*>(self);
                     AdwPreferencesPage* visible = adw_preferences_window_get_visible_page(dialog->adw_gobj());
                     if (visible && g_strcmp0(adw_preferences_page_get_name(visible), "shortcut") == 0)
                       dialog->build_shortcut_page();
                   }),
                   this);
}

void PreferencesDialog::set_action_groups(const Glib::RefPtr<Gtk::Application>& application,
                                          std::vector<ActionGroupInfo> groups) {
  m_application = application;
  m_groups = std::move(groups);
}

GtkWidget* PreferencesDialog::shortcut_row(const std::string& action, const std::string& accel) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), action.c_str());
  adw_preferences_row_set_use_underline(ADW_PREFERENCES_ROW(row), FALSE);
  adw_action_row_set_icon_name(ADW_ACTION_ROW(row), SHORTCUT_ICON);
  gtk_list_box_row_set_selectable(GTK_LIST_BOX_ROW(row), TRUE);
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
  gtk_widget_set_focus_on_click(row, TRUE);
  GtkWidget* label = gtk_shortcut_label_new(accel.c_str());
  gtk_shortcut_label_set_disabled_text(GTK_SHORTCUT_LABEL(label), _("No shortcut"));
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), label);
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), label);
  g_object_set_data(G_OBJECT(row), "shortcut-label", label);
  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state,
                                  gpointer self) -> gboolean {
                     GtkWidget* row = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
                     return static_cast<PreferencesDialog*>(self)->shortcut_key_press_handler(row, keyval, state);
                   }),
                   this);
  gtk_widget_add_controller(row, keys);
  return row;
}

void PreferencesDialog::build_shortcut_page() {
  if (m_shortcuts_built || !m_application) return;
  m_shortcuts_built = true;
  gtk_widget_set_cursor_from_name(GTK_WIDGET(gobj()), "wait");
  for (const auto& info : m_groups) {
    auto* group = ADW_PREFERENCES_GROUP(adw_preferences_group_new());
    gtk_widget_set_focusable(GTK_WIDGET(group), TRUE);
    adw_preferences_group_set_title(group, info.title.c_str());
    adw_preferences_group_set_description(group, info.description.c_str());
    for (const auto& action : info.group->list_actions()) {
      const std::string full = info.name + "." + action;
      const auto accels = m_application->get_accels_for_action(full);
      if (accels.size() >= 2) {
        GtkWidget* expander = adw_expander_row_new();
        adw_preferences_row_set_title(ADW_PREFERENCES_ROW(expander), full.c_str());
        adw_preferences_row_set_use_underline(ADW_PREFERENCES_ROW(expander), FALSE);
        adw_expander_row_set_expanded(ADW_EXPANDER_ROW(expander), TRUE);
        for (const auto& accel : accels) adw_expander_row_add_row(ADW_EXPANDER_ROW(expander), shortcut_row(full, accel));
        adw_preferences_group_add(group, expander);
      } else {
        adw_preferences_group_add(group, shortcut_row(full, accels.empty() ? "" : accels.front().raw()));
      }
    }
    adw_preferences_page_add(m_shortcut_page, group);
  }
  gtk_widget_set_cursor_from_name(GTK_WIDGET(gobj()), "default");
}

std::vector<GtkWidget*> PreferencesDialog::get_shortcut_rows(const std::string& action) const {
  std::vector<GtkWidget*> rows;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (ADW_IS_ACTION_ROW(widget) && g_object_get_data(G_OBJECT(widget), "shortcut-label") &&
        action == adw_preferences_row_get_title(ADW_PREFERENCES_ROW(widget)))
      rows.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(GTK_WIDGET(m_shortcut_page));
  return rows;
}

bool PreferencesDialog::shortcut_key_press_handler(GtkWidget* row, guint keyval, GdkModifierType state) {
  auto* label = GTK_SHORTCUT_LABEL(g_object_get_data(G_OBJECT(row), "shortcut-label"));
  const std::string action = adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row));
  const GdkModifierType mods =
      static_cast<GdkModifierType>(state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK));
  switch (keyval) {
    case GDK_KEY_Left: case GDK_KEY_Right: case GDK_KEY_Up: case GDK_KEY_Down: case GDK_KEY_Home:
    case GDK_KEY_End: case GDK_KEY_Page_Up: case GDK_KEY_Page_Down: case GDK_KEY_BackSpace:
      if (keyval != GDK_KEY_BackSpace) return false;
      gtk_shortcut_label_set_accelerator(label, "");
      gtk_shortcut_label_set_disabled_text(label, _("No shortcut"));
      if (m_application && action != GUIDE_ACTION) m_application->set_accels_for_action(action, {});
      return true;
    default:
      break;
  }
  if (mods == GDK_SHIFT_MASK) return false;  // a shifted letter is typing, not a shortcut
  std::string accel;
  if (mods & GDK_CONTROL_MASK) accel += "<Control>";
  if (mods & GDK_SHIFT_MASK) accel += "<Shift>";
  if (mods & GDK_ALT_MASK) accel += "<Alt>";
  const char* name = gdk_keyval_name(keyval);
  if (!name) return false;
  accel += name;
  if (m_application && !m_application->get_actions_for_accel(accel).empty()) {
    gtk_shortcut_label_set_accelerator(label, "");
    gtk_shortcut_label_set_disabled_text(label,
                                         Glib::ustring::compose(_("Key combination already exist: %1"), accel).c_str());
    return true;
  }
  gtk_shortcut_label_set_accelerator(label, accel.c_str());
  if (m_application && action != GUIDE_ACTION) m_application->set_accels_for_action(action, {accel});
  return true;
}

bool PreferencesDialog::window_close_request_handler() {
  if (m_state < 2) return false;
  m_state = 1;  // saved once per change
  m_settings->signal_changed().emit();
  try {
    m_settings->save();
  } catch (const Glib::Error& error) {
    vossa::foundation::LoggingService::error(nullptr, "%s", _("Failed to save user setting."));
  }
  return false;
}

}  // namespace orvandel::interface::setting
