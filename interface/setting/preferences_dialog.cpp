#include "interface/setting/preferences_dialog.hpp"

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtksourceview/gtksource.h>

#include "interface/assistant/assistant_setting_page.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/color_helper.hpp"
#include "interface/helpers/file_picker.hpp"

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
    case ValueKind::DOUBLE: return PropertyValue::from_double(kind, value);
    case ValueKind::UCHAR:
    case ValueKind::UINT:
    case ValueKind::ULONG:
    case ValueKind::UINT64:
    case ValueKind::FLAGS: return PropertyValue::from_unsigned(kind, static_cast<std::uint64_t>(value < 0 ? 0 : value));
    default: return PropertyValue::from_signed(kind, static_cast<std::int64_t>(value));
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

std::string stripped(const std::string& text) {
  gchar* copy = g_strstrip(g_strdup(text.c_str()));
  std::string result = copy;
  g_free(copy);
  return result;
}

// The preferences row that holds `widget` (the widget itself when it is the row).
GtkWidget* row_of(GtkWidget* widget) {
  if (ADW_IS_PREFERENCES_ROW(widget)) return widget;
  GtkWidget* row = gtk_widget_get_ancestor(widget, ADW_TYPE_PREFERENCES_ROW);
  return row ? row : widget;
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

PreferencesDialog::~PreferencesDialog() {
  for (auto& timer : m_timers) timer.disconnect();
}

void PreferencesDialog::later(unsigned delay_ms, std::function<void()> work) {
  m_timers.push_back(Glib::signal_timeout().connect(
      [work = std::move(work)] {
        work();
        return false;
      },
      delay_ms));
}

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

GtkWidget* PreferencesDialog::add_switch(AdwPreferencesGroup* group, const char* id, const char* title,
                                         model::core::Object& section, const char* property, const char* name) {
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

GtkWidget* PreferencesDialog::add_spin(AdwPreferencesGroup* group, const char* id, const char* title,
                                       model::core::Object& section, const char* property, double lower, double upper,
                                       double step, const char* name) {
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

GtkWidget* PreferencesDialog::add_combo(AdwPreferencesGroup* group, const char* id, const char* title,
                                        model::core::Object& section, const char* property,
                                        const std::vector<const char*>& items, const char* name,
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

GtkWidget* PreferencesDialog::add_entry(AdwPreferencesGroup* group, const char* id, const char* title,
                                        model::core::Object& section, const char* property, bool password,
                                        const char* name) {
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
          if (*text && end && *end == '\0' && number <= 65535)
            d->section->set_property(d->property, number_value(kind, number));
        }
        const std::string widget = gtk_widget_get_name(GTK_WIDGET(sender));
        d->dialog->row_changed(widget, widget.rfind("USER_", 0) == 0);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
  adw_preferences_group_add(group, row);
  m_rows.emplace_back(id, row);
  return row;
}

GtkWidget* PreferencesDialog::add_color(AdwPreferencesGroup* group, const char* id, const char* title,
                                        model::core::Object& section, const char* property) {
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

GtkWidget* PreferencesDialog::add_font(AdwPreferencesGroup* group, const char* id, const char* title,
                                       model::core::Object& section, const char* property, const char* name) {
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
  GtkWidget* locale = add_combo(
      group, "combo_app_locale", _("Preferred language"), general, "user-locale",
      {_("Auto"), _("English"), _("Chinese (Mainland)"), _("Chinese simplified"), _("Chinese traditional")}, "LOCALE");
  adw_action_row_set_subtitle(ADW_ACTION_ROW(locale),
                              _("A restart is required for the change in display language to take effect"));
  gtk_widget_add_css_class(locale, "warning");
  GtkWidget* theme = add_combo(group, "combo_app_theme", _("Preferred theme"), general, "color-scheme",
                               {"default", "force-light", "prefer-light", "prefer-dark", "force-dark"});
  g_signal_connect(theme, "notify::selected", G_CALLBACK(+[](AdwComboRow* row, GParamSpec*, gpointer) {
                     adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                                        static_cast<AdwColorScheme>(adw_combo_row_get_selected(row)));
                   }),
                   nullptr);
  for (GtkWidget* row : {add_entry(group, "entry_background_titlebar", _("App titlebar background"), general,
                                   "background-titlebar", false, "titlebar"),
                         add_entry(group, "entry_background_welcome", _("Welcome view background"), general,
                                   "background-welcome", false, "welcome"),
                         add_entry(group, "entry_background_connections", _("Connections view background"), general,
                                   "background-connections", false, "connections")})
    add_background_buttons(row);
  group = add_group(page, _("Toolbar setting"));
  add_switch(group, "switch_toolbar_main_icon", _("Main toolbar large icon"), general, "toolbar-main-icon");
  add_switch(group, "switch_toolbar_main_text", _("Main toolbar label"), general, "toolbar-main-text");
  add_switch(group, "switch_toolbar_minor_text", _("Minor toolbar label"), general, "toolbar-minor-text");
  group = add_group(page, _("Connection view setting"));
  add_combo(group, "combo_starter_page", _("Default page"), general, "starter-page",
            {_("Iconic page"), _("Table page")}, "RESTART");
  add_icon_size(group, general);
  group = add_group(page, _("Snippet setting"));
  add_combo(group, "combo_snippet_mode", _("Snippet mode"), general, "snippet-mode",
            {_("App"), _("Database"), _("Connection")}, "RESTART");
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
  add_style_schema_group(page);
  group = add_group(page, _("Features"), _("Customize code editor features"));
  add_font(group, "btn_font_editor", _("Font name and size"), editor, "font-with-size", "EDITOR_FONT");
  add_switch(group, "switch_editor_tabs_instead", _("Insert spaces instead of tabs"), editor, "insert-tab-as-spaces",
             "EDITOR_TAB_INSTEAD");
  add_spin(group, "spin_editor_tab_width", _("Tab width(spaces)"), editor, "tab-width", 0, 16, 1, "EDITOR_TAB_WIDTH");
  add_switch(group, "switch_editor_indent_auto", _("Auto indent"), editor, "auto-indent", "EDITOR_INDENT_AUTO");
  add_spin(group, "spin_editor_indent_width", _("Indent width(spaces)"), editor, "indent-width", 0, 16, 1,
           "EDITOR_INDENT_WIDTH");
  add_switch(group, "switch_editor_line_number", _("Display line numbers"), editor, "display-line-numbers",
             "EDITOR_LINE_NUMBER");
  add_switch(group, "switch_editor_highlight_current", _("Highlight current line"), editor, "highlight-current-line",
             "EDITOR_HIGHLIGHT_CURRENT");
  add_switch(group, "switch_editor_highlight_bracket", _("Highlight matching brackets"), editor,
             "highlight-matching-brackets", "EDITOR_HIGHLIGHT_BRACKET");
  add_switch(group, "switch_editor_line_wrap", _("Enable text wrapping"), editor, "text-wrap", "EDITOR_LINE_WRAP");
  add_switch(group, "switch_editor_completion", _("Enable autocompletion"), editor, "autocompletion",
             "EDITOR_COMPLETION");
  add_switch(group, "switch_editor_folding", _("Enable code folding"), editor, "code-fold", "EDITOR_FOLD");
  add_switch(group, "switch_editor_highlight_syntax", _("Enable highlight syntax"), editor, "highlight-syntax",
             "EDITOR_HIGHLIGHT_SYNTAX");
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
  for (GtkWidget* row :
       {add_entry(group, "entry_storage_user_data", _("User data location"), storage, "user-data", false, "USER_DATA"),
        add_entry(group, "entry_storage_user_logs", _("Logs file location"), storage, "user-logs", false,
                  "USER_LOGS")}) {
    gtk_widget_add_css_class(row, "warning");  // read at the next start
    GtkWidget* button = gtk_button_new_from_icon_name("folder-open-symbolic");
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button, "flat");
    gtk_widget_set_tooltip_text(button, _("Select folder"));
    adw_entry_row_add_suffix(ADW_ENTRY_ROW(row), button);
    g_object_set_data(G_OBJECT(button), "row", row);
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* sender, gpointer self) {
                       static_cast<PreferencesDialog*>(self)->storage_path_clicked_handler(
                           GTK_WIDGET(g_object_get_data(G_OBJECT(sender), "row")));
                     }),
                     this);
  }
  adw_preferences_window_add(adw_gobj(), page);

  page = new_page("tools", "applications-utilities-symbolic", _("Tools"));
  group = add_group(page, _("Setup prefer tools"));
  GtkWidget* external =
      add_entry(group, "entry_external_editor", _("External editor"), *m_settings->get_datatool(), "external-editor");
  GtkWidget* browse = gtk_button_new_from_icon_name("document-open-symbolic");
  gtk_widget_set_valign(browse, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(browse, "flat");
  adw_entry_row_add_suffix(ADW_ENTRY_ROW(external), browse);
  g_signal_connect(browse, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<PreferencesDialog*>(self)->external_editor_clicked_handler();
                   }),
                   this);
  adw_preferences_window_add(adw_gobj(), page);

  // Rows whose options are read only at the next start are drawn as warnings.
  auto style = [this](const char* id, const char* css) {
    if (GtkWidget* widget = get_row(id)) gtk_widget_add_css_class(row_of(widget), css);
  };
  for (const char* id : {"combo_starter_page", "combo_snippet_mode", "spin_favorite_limit", "spin_recent_limit",
                         "switch_check_version", "combo_logging_filesize", "combo_logging_loglevel"})
    style(id, "warning");
  for (const char* id : {"switch_toolbar_main_icon", "switch_toolbar_main_text", "switch_toolbar_minor_text"})
    style(id, "accent");
  // The proxy's details matter only while the proxy is on.
  style("switch_network_proxy", "warning");
  for (const char* id : {"combo_network_proxy_type", "entry_network_proxy_host", "entry_network_proxy_port",
                         "entry_network_proxy_username", "entry_network_proxy_password"}) {
    style(id, "warning");
    g_object_bind_property(get_row("switch_network_proxy"), "active", row_of(get_row(id)), "sensitive",
                           G_BINDING_SYNC_CREATE);
  }

  m_assistant_page = Gtk::make_managed<assistant::AssistantSettingPage>(m_settings->get_assistant());
  m_assistant_page->signal_changed().connect([this] { row_changed("ASSISTANT", false); });
  adw_preferences_window_add(adw_gobj(), m_assistant_page->adw_gobj());

  m_shortcut_page = new_page("shortcut", SHORTCUT_ICON, _("Shortcut"));
  group = add_group(m_shortcut_page, _("Guide to update shortcut"),
                    _("Press key combination on the shortcut row directly to update shortcut, Backspace key to "
                      "delete the shortcut"));
  GtkWidget* guide = shortcut_row(GUIDE_ACTION, "<Ctrl><Shift>p");
  adw_preferences_group_add(group, guide);
  m_rows.emplace_back("action_row_example", guide);
  adw_preferences_window_add(adw_gobj(), m_shortcut_page);
  // The shortcut page fills itself the first time it is shown.
  g_signal_connect(
      adw_gobj(), "notify::visible-page", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
        auto* dialog = static_cast<PreferencesDialog*>(self);
        AdwPreferencesPage* visible = adw_preferences_window_get_visible_page(dialog->adw_gobj());
        if (visible && g_strcmp0(adw_preferences_page_get_name(visible), "shortcut") == 0)
          dialog->build_shortcut_page();
        // Previews of every scheme are costly: they are made once the page is on screen.
        if (visible && g_strcmp0(adw_preferences_page_get_name(visible), "editor") == 0 && !dialog->m_schemes_built)
          dialog->later(500, [dialog] { dialog->build_style_schema_group(); });
        // The AI page may fetch its catalogue and ask services for their models: only once it is seen.
        if (visible && g_strcmp0(adw_preferences_page_get_name(visible), "assistant") == 0)
          dialog->start_assistant_page();
      }),
      this);
}

void PreferencesDialog::start_assistant_page() {
  if (m_assistant_started) return;
  m_assistant_started = true;
  m_assistant_page->initialize_async([this, alive = m_alive](const auto& result) {
    if (!*alive) return;
    try {
      m_assistant_page->initialize_finish(result);
    } catch (const std::exception& error) {
      vossa::foundation::LoggingService::warning(nullptr, "Failed to load AI models: %s", error.what());
      adw_preferences_window_add_toast(adw_gobj(), adw_toast_new(_("Failed to load AI models")));
    }
  });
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
        for (const auto& accel : accels)
          adw_expander_row_add_row(ADW_EXPANDER_ROW(expander), shortcut_row(full, accel));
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
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_Home:
    case GDK_KEY_End:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_BackSpace:
      if (keyval != GDK_KEY_BackSpace) return false;
      gtk_shortcut_label_set_accelerator(label, "");
      gtk_shortcut_label_set_disabled_text(label, _("No shortcut"));
      if (m_application && action != GUIDE_ACTION) m_application->set_accels_for_action(action, {});
      return true;
    default: break;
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

void PreferencesDialog::add_icon_size(AdwPreferencesGroup* group, model::core::Object& general) {
  GtkAdjustment* adjustment =
      gtk_adjustment_new(general.get_property("connecton-icon-size").get_double(), 32, 256, 1, 16, 0);
  GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, adjustment);
  gtk_widget_set_name(scale, "RESTART");
  gtk_scale_set_digits(GTK_SCALE(scale), 0);
  gtk_scale_set_draw_value(GTK_SCALE(scale), TRUE);
  for (double mark : {32.0, 64.0, 96.0, 128.0, 192.0, 256.0})
    gtk_scale_add_mark(GTK_SCALE(scale), mark, GTK_POS_BOTTOM, nullptr);
  gtk_widget_set_hexpand(scale, TRUE);
  gtk_widget_set_size_request(scale, 280, -1);
  gtk_widget_set_valign(scale, GTK_ALIGN_CENTER);
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), _("Choosing connection icon size"));
  gtk_widget_add_css_class(row, "warning");
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), scale);
  adw_preferences_group_add(group, row);
  m_rows.emplace_back("scale_icon_size", scale);

  // The sample shows the size chosen, as the connections page will at the next start.
  const char* icon =
      gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gdk_display_get_default()), "orvandel-server-sqlite")
          ? "orvandel-server-sqlite"
          : "network-server-symbolic";
  GtkWidget* sample = gtk_image_new_from_icon_name(icon);
  gtk_image_set_pixel_size(GTK_IMAGE(sample), static_cast<int>(gtk_adjustment_get_value(adjustment)));
  GtkWidget* sample_row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(sample_row), _("Connection icon sample"));
  adw_action_row_add_suffix(ADW_ACTION_ROW(sample_row), sample);
  adw_preferences_group_add(group, sample_row);
  m_rows.emplace_back("image_sample", sample);

  auto* data = new RowData{this, &general, "connecton-icon-size", {}};
  g_object_set_data(G_OBJECT(adjustment), "sample", sample);
  g_signal_connect_data(
      adjustment, "value-changed", G_CALLBACK(+[](GtkAdjustment* sender, RowData* d) {
        const double value = gtk_adjustment_get_value(sender);
        gtk_image_set_pixel_size(GTK_IMAGE(g_object_get_data(G_OBJECT(sender), "sample")), static_cast<int>(value));
        d->section->set_property(d->property, number_value(kind_of(*d->section, d->property.c_str()), value));
        d->dialog->row_changed("RESTART", true);
      }),
      data, +[](gpointer d, GClosure*) { delete static_cast<RowData*>(d); }, GConnectFlags(0));
}

void PreferencesDialog::add_background_buttons(GtkWidget* row) {
  GtkWidget* image = gtk_button_new_from_icon_name("image-x-generic-symbolic");
  gtk_widget_set_tooltip_text(image, _("Open file"));
  GtkWidget* color = gtk_button_new_from_icon_name("applications-graphics-symbolic");
  gtk_widget_set_tooltip_text(color, _("Choose color"));
  for (GtkWidget* button : {image, color}) {
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button, "flat");
    g_object_set_data(G_OBJECT(button), "row", row);
  }
  adw_entry_row_add_prefix(ADW_ENTRY_ROW(row), image);
  adw_entry_row_add_prefix(ADW_ENTRY_ROW(row), gtk_image_new_from_icon_name("preferences-desktop-wallpaper-symbolic"));
  adw_entry_row_add_suffix(ADW_ENTRY_ROW(row), color);
  g_signal_connect(image, "clicked", G_CALLBACK(+[](GtkButton* sender, gpointer self) {
                     static_cast<PreferencesDialog*>(self)->button_background_image_handler(
                         GTK_WIDGET(g_object_get_data(G_OBJECT(sender), "row")));
                   }),
                   this);
  g_signal_connect(color, "clicked", G_CALLBACK(+[](GtkButton* sender, gpointer self) {
                     static_cast<PreferencesDialog*>(self)->button_background_color_handler(
                         GTK_WIDGET(g_object_get_data(G_OBJECT(sender), "row")));
                   }),
                   this);
  // The view restyles while the user types, as the row changes.
  g_signal_connect(row, "changed", G_CALLBACK(+[](GtkEditable* sender, gpointer self) {
                     auto* dialog = static_cast<PreferencesDialog*>(self);
                     if (dialog->m_state == 0) return;
                     dialog->m_signal_background_changed.emit(gtk_widget_get_name(GTK_WIDGET(sender)),
                                                              gtk_editable_get_text(sender));
                   }),
                   this);
}

std::string PreferencesDialog::background_image_css(const std::string& path) {
  if (!path.empty() && path[0] == '/') {
    // The file URI escapes what would end the CSS string (quotes, parentheses, blanks).
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string escaped;
    for (const char* c = uri ? uri : ""; *c; ++c) {
      switch (*c) {
        case '\'': escaped += "%27"; break;
        case '(': escaped += "%28"; break;
        case ')': escaped += "%29"; break;
        case '\\': escaped += "%5C"; break;
        default: escaped += *c;
      }
    }
    g_free(uri);
    return "background: no-repeat center/cover url('" + escaped + "');";
  }
  std::string forward = path;
  for (char& c : forward)
    if (c == '\\') c = '/';
  return "background: no-repeat center/cover url('file:///" + forward + "');";
}

std::string PreferencesDialog::background_color_css(const GdkRGBA& color) {
  const std::string text =
      helpers::ColorHelper::color_text_from_rgba(Gdk::RGBA(const_cast<GdkRGBA*>(&color), true), false);
  return "background: " + Glib::ustring(text).uppercase() + ";";
}

namespace {

// What the file and folder buttons of the dialog do with a picker's answer other than a choice.
void report_picker_failure(Gtk::Widget& over, const helpers::FilePicker::Answer& answer) {
  if (answer.outcome == helpers::FilePicker::Outcome::FAILED) {
    vossa::foundation::LoggingService::error(nullptr, "Failed to open the file: %s", answer.message.c_str());
    dialogs::MessageBox::error(over, _("Failed to open the file"), answer.message);
  } else {
    vossa::foundation::LoggingService::warning(nullptr, "Failed to open the file: %s", answer.message.c_str());
  }
}

}  // namespace

void PreferencesDialog::button_background_image_handler(GtkWidget* row) {
  using helpers::FilePicker;
  FilePicker::Request request{FilePicker::Mode::OPEN,
                              _("Open file"),
                              _("Open"),
                              {{_("All images files"), {"*.avif", "*.bmp", "*.png", "*.jpg", "*.jpeg", "*.svg"}},
                               {_("AVIF - AV1 image format"), {"*.avif"}},
                               {_("BMP - Windows Bitmap"), {"*.bmp"}},
                               {_("PNG - Portable Network Graphics"), {"*.png"}},
                               {_("JPG/JPEG - JPEG Images"), {"*.jpg", "*.jpeg"}},
                               {_("SVG - Scalable Vector Graphics"), {"*.svg"}}},
                              FilePicker::special_dir(G_USER_DIRECTORY_PICTURES)};
  std::weak_ptr<bool> alive = m_alive;
  FilePicker::open(this, request, [this, alive, row](const FilePicker::Answer& answer) {
    if (alive.expired()) return;
    if (answer.outcome == FilePicker::Outcome::CHOSEN)
      gtk_editable_set_text(GTK_EDITABLE(row), background_image_css(answer.file->get_path()).c_str());
    else report_picker_failure(*this, answer);
  });
}

GtkWidget* PreferencesDialog::button_background_color_handler(GtkWidget* row) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* chooser = gtk_color_chooser_dialog_new(_("Choose color"), GTK_WINDOW(gobj()));
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(chooser), TRUE);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(chooser), FALSE);
  g_object_set(chooser, "show-editor", FALSE, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_set_data_full(G_OBJECT(chooser), "row", g_object_ref(row), g_object_unref);
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer) {
                     if (response == GTK_RESPONSE_OK) {
                       GdkRGBA color{};
                       G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                       gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &color);
                       G_GNUC_END_IGNORE_DEPRECATIONS
                       auto* row = GTK_EDITABLE(g_object_get_data(G_OBJECT(dialog), "row"));
                       gtk_editable_set_text(row, background_color_css(color).c_str());
                     }
                     gtk_window_destroy(GTK_WINDOW(dialog));
                   }),
                   nullptr);
  gtk_window_present(GTK_WINDOW(chooser));
  return chooser;
}

void PreferencesDialog::storage_path_clicked_handler(GtkWidget* row) {
  using helpers::FilePicker;
  std::string folder = gtk_editable_get_text(GTK_EDITABLE(row));
  if (folder.empty()) {
    const std::string documents = FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS);
    folder = g_strcmp0(gtk_widget_get_name(row), "USER_DATA") == 0
                 ? Glib::build_filename(documents, "Orvandel")
                 : Glib::build_filename(documents, "Orvandel", "Logs");
  }
  std::weak_ptr<bool> alive = m_alive;
  FilePicker::open(this, {FilePicker::Mode::SELECT_FOLDER, _("Select folder"), _("Select"), {}, folder},
                   [this, alive, row](const FilePicker::Answer& answer) {
                     if (alive.expired()) return;
                     if (answer.outcome == FilePicker::Outcome::CHOSEN)
                       gtk_editable_set_text(GTK_EDITABLE(row), answer.file->get_path().c_str());
                     else report_picker_failure(*this, answer);
                   });
}

void PreferencesDialog::external_editor_clicked_handler() {
  using helpers::FilePicker;
  // Programs on this system carry no extension: the filter goes by the file's type.
  FilePicker::Request request{FilePicker::Mode::OPEN,
                              _("Open"),
                              _("Open"),
                              {{"Executable",
                                {},
                                {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
                                 "application/x-shellscript"}},
                               {"All files", {"*.*"}}},
                              FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS)};
  GtkWidget* row = get_row("entry_external_editor");
  std::weak_ptr<bool> alive = m_alive;
  FilePicker::open(this, request, [this, alive, row](const FilePicker::Answer& answer) {
    if (alive.expired()) return;
    if (answer.outcome == FilePicker::Outcome::CHOSEN) {
      gtk_editable_set_text(GTK_EDITABLE(row), answer.file->get_path().c_str());
      FilePicker::add_recent(answer.file);
    } else {
      report_picker_failure(*this, answer);
    }
  });
}

void PreferencesDialog::add_style_schema_group(AdwPreferencesPage* page) {
  auto* group = add_group(page, _("Appearance"), _("Choosing code editor style scheme"));
  m_demo_buffer = gtk_source_buffer_new(nullptr);
  if (auto* sql = gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), "sql"))
    gtk_source_buffer_set_language(m_demo_buffer, sql);
  const std::string sample = std::string("-- ") + _("Preview of the chosen style scheme") + "\n-- " +
                             _("Choose a scheme below to apply it to every editor") +
                             "\nSELECT id, name, email, role, created_at, updated_at FROM users LIMIT 1000 OFFSET 0;\n"
                             "CREATE ROLE 'reporting';\nGRANT SELECT ON shop.* TO 'reporting';\n";
  gtk_text_buffer_set_text(GTK_TEXT_BUFFER(m_demo_buffer), sample.c_str(), -1);
  GtkWidget* view = gtk_source_view_new_with_buffer(m_demo_buffer);
  g_object_unref(m_demo_buffer);  // the view holds it
  m_demo_view = view;
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
  // The sample follows the editor options as every editor does.
  apply_editor_to_demo();
  m_settings->get_editor()->signal_changed().connect(sigc::mem_fun(*this, &PreferencesDialog::apply_editor_to_demo));
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), view);
  gtk_widget_set_size_request(scroller, -1, 150);
  gtk_widget_set_name(scroller, "source_view_demo");
  adw_preferences_group_add(group, scroller);

  m_carousel = adw_carousel_new();
  gtk_widget_set_name(m_carousel, "carousel_source_scheme");
  adw_carousel_set_spacing(ADW_CAROUSEL(m_carousel), 12);
  gtk_widget_set_margin_top(m_carousel, 12);
  GtkWidget* lines = adw_carousel_indicator_lines_new();
  adw_carousel_indicator_lines_set_carousel(ADW_CAROUSEL_INDICATOR_LINES(lines), ADW_CAROUSEL(m_carousel));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_box_append(GTK_BOX(box), m_carousel);
  gtk_box_append(GTK_BOX(box), lines);
  adw_preferences_group_add(group, box);
}

void PreferencesDialog::apply_editor_to_demo() {
  if (!m_demo_view) return;
  auto& editor = *m_settings->get_editor();
  const std::string current = stripped(editor.get_style_scheme());
  if (auto* scheme =
          gtk_source_style_scheme_manager_get_scheme(gtk_source_style_scheme_manager_get_default(), current.c_str()))
    gtk_source_buffer_set_style_scheme(m_demo_buffer, scheme);
  gtk_source_buffer_set_highlight_syntax(m_demo_buffer, editor.get_highlight_syntax());
  auto* view = GTK_SOURCE_VIEW(m_demo_view);
  gtk_source_view_set_show_line_numbers(view, editor.get_display_line_numbers());
  gtk_source_view_set_highlight_current_line(view, editor.get_highlight_current_line());
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), editor.get_text_wrap() ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
}

void PreferencesDialog::build_style_schema_group() {
  if (m_schemes_built || !m_carousel) return;
  m_schemes_built = true;
  const std::string current = stripped(m_settings->get_editor()->get_style_scheme());
  auto* manager = gtk_source_style_scheme_manager_get_default();
  GtkWidget* chosen = nullptr;
  for (const gchar* const* id = gtk_source_style_scheme_manager_get_scheme_ids(manager); id && *id; ++id) {
    GtkSourceStyleScheme* scheme = gtk_source_style_scheme_manager_get_scheme(manager, *id);
    if (!scheme) continue;
    GtkWidget* item = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
    GtkWidget* preview = gtk_source_style_scheme_preview_new(scheme);
    GtkWidget* label = gtk_label_new(gtk_source_style_scheme_get_name(scheme));
    gtk_label_set_xalign(GTK_LABEL(label), 0.5);
    gtk_box_append(GTK_BOX(item), preview);
    gtk_box_append(GTK_BOX(item), label);
    g_signal_connect(preview, "activate", G_CALLBACK(+[](GtkSourceStyleSchemePreview* sender, gpointer self) {
                       static_cast<PreferencesDialog*>(self)->scheme_preview_activated_handler(sender);
                     }),
                     this);
    adw_carousel_append(ADW_CAROUSEL(m_carousel), item);
    m_previews.push_back(GTK_SOURCE_STYLE_SCHEME_PREVIEW(preview));
    if (current == *id) {
      gtk_source_style_scheme_preview_set_selected(GTK_SOURCE_STYLE_SCHEME_PREVIEW(preview), TRUE);
      chosen = item;
    }
  }
  if (chosen) adw_carousel_scroll_to(ADW_CAROUSEL(m_carousel), chosen, TRUE);
}

void PreferencesDialog::scheme_preview_activated_handler(GtkSourceStyleSchemePreview* preview) {
  for (auto* each : m_previews) gtk_source_style_scheme_preview_set_selected(each, FALSE);
  gtk_source_style_scheme_preview_set_selected(preview, TRUE);
  GtkSourceStyleScheme* scheme = gtk_source_style_scheme_preview_get_scheme(preview);
  m_settings->get_editor()->set_style_scheme(gtk_source_style_scheme_get_id(scheme));
  if (m_state != 0) m_state = 2;
  m_settings->get_editor()->signal_changed().emit();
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
