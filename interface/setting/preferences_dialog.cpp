/*
 * Builds the settings window from sections, one page each, plus a page of keyboard shortcuts, and
 * saves the settings when it closes. While m_state is 0 the dialog is still being built and
 * row_changed() ignores what it is told; after that it raises m_state from 1 (nothing to save) to
 * 2, and the close handler saves only at 2. The shortcut page is filled when it is shown, from the
 * groups given to set_action_groups(). Calls about one section are passed on through pointers set
 * in the constructor.
 */
#include "interface/setting/preferences_dialog.hpp"

#include <functional>

#include <adwaita.h>
#include <gtksourceview/gtksource.h>

#include <glibmm/i18n.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/data_grid_section.hpp"
#include "interface/setting/editor_section.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/general_section.hpp"
#include "interface/setting/logging_section.hpp"
#include "interface/setting/network_section.hpp"
#include "interface/setting/storage_section.hpp"
#include "interface/setting/tools_section.hpp"
#include "interface/setting/user_setting.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::setting {

namespace {

constexpr const char* SHORTCUT_ICON = "preferences-desktop-keyboard-shortcuts-symbolic";
// The example row's action. The key handler sets no application accelerator for it, so the user
// can try keys there without changing a shortcut.
constexpr const char* GUIDE_ACTION = "app.test-action";

// The vector owns the section; the returned pointer stays good when the vector grows, because only
// the unique_ptr moves and not the object.
template <class T> T* add_to(std::vector<std::unique_ptr<PreferencesSection>>& sections) {
  auto section = std::make_unique<T>();
  auto* made = section.get();
  sections.push_back(std::move(section));
  return made;
}

}  // namespace

PreferencesDialog::PreferencesDialog(std::shared_ptr<UserSetting> settings)
    : Glib::ObjectBase("OrvandelPreferencesDialog"), m_settings(std::move(settings)) {
  set_title(_("Settings"));
  set_default_size(600, 600);
  adw_preferences_window_set_search_enabled(adw_gobj(), TRUE);

  // The order of these calls is the order of the pages. Pointers are kept for the sections that
  // the forwarding methods below need.
  m_general = add_to<GeneralSection>(m_sections);
  add_to<DataGridSection>(m_sections);
  m_editor = add_to<EditorSection>(m_sections);
  add_to<NetworkSection>(m_sections);
  add_to<LoggingSection>(m_sections);
  m_storage = add_to<StorageSection>(m_sections);
  m_tools = add_to<ToolsSection>(m_sections);
  for (const auto& section : m_sections) {
    section->build(m_settings, *this);
    adw_preferences_window_add(adw_gobj(), section->get_page());
  }

  m_shortcut_builder = helpers::create_builder("/app/gtk/Dialogs/Preferences/shortcut.ui");
  m_shortcut_page = ADW_PREFERENCES_PAGE(gtk_builder_get_object(m_shortcut_builder->gobj(), "page"));
  m_guide = shortcut_row(GUIDE_ACTION, "<Ctrl><Shift>p");
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(gtk_builder_get_object(m_shortcut_builder->gobj(), "group_guide")),
                            m_guide);
  adw_preferences_window_add(adw_gobj(), m_shortcut_page);

  // The pages features add come last, in the order they were added.
  for (const auto& factory : PreferencesSection::get_types()) {
    auto section = factory();
    if (!section) continue;
    section->build(m_settings, *this);
    adw_preferences_window_add(adw_gobj(), section->get_page());
    m_sections.push_back(std::move(section));
  }

  // Connected after the pages are in place, so adding them above does not count as showing them.
  helpers::SignalGuard::connect_swapped(
      adw_gobj(), "notify::visible-page", [](PreferencesDialog* self) { self->visible_page_changed(); }, this);
  // False puts the handler before the default one, so that the save comes before the window
  // closes.
  signal_close_request().connect([this] { return window_close_request_handler(); }, false);
  // Bindings fired their change signals while the dialog was built: those are no change.
  m_state = 1;
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::visible_page_changed() {
  AdwPreferencesPage* visible = adw_preferences_window_get_visible_page(adw_gobj());
  if (!visible) return;
  const std::string name = adw_preferences_page_get_name(visible);
  // The shortcut page fills itself the first time it is shown, and so may any section.
  if (name == "shortcut") build_shortcut_page();
  // Names are the key here, so two pages with the same name would count as one.
  // build_shortcut_page() stands before this check because it gives up while no application is set
  // and has to be tried again on a later visit.
  if (!m_shown.insert(name).second) return;
  for (const auto& section : m_sections)
    if (section->get_page() == visible) section->on_first_shown();
}

// The example row belongs to no section, so it is looked up first. Null means that no section has
// the id; if several do, the earliest page wins.
GtkWidget* PreferencesDialog::get_row(const std::string& id) const {
  if (id == "action_row_example") return m_guide;
  for (const auto& section : m_sections)
    if (GtkWidget* row = section->get_row(id)) return row;
  return nullptr;
}

void PreferencesDialog::restart_notice() {
  if (m_notice_shown) return;
  m_notice_shown = true;
  AdwToast* toast = adw_toast_new(_("The options with a yellow background take effect after a restart."));
  adw_toast_set_timeout(toast, 10);
  adw_preferences_window_add_toast(adw_gobj(), toast);
}

void PreferencesDialog::row_changed(const std::string& name, bool restart) {
  if (m_state == 0) return;
  m_state = 2;
  // rfind() at position 0 tests the prefix only, so "EDITOR_FONT" matches and "MY_EDITOR" does
  // not. The editor's signal goes out at each change, while the one of the whole settings waits
  // until the dialog closes.
  if (name.rfind("EDITOR", 0) == 0) m_settings->get_editor()->signal_changed().emit();
  if (restart) restart_notice();
}

sigc::signal<void(const std::string&, const std::string&)>& PreferencesDialog::signal_background_changed() {
  return m_general->signal_background_changed();
}

void PreferencesDialog::button_background_image_handler(GtkWidget* row) {
  m_general->button_background_image_handler(row);
}

GtkWidget* PreferencesDialog::button_background_color_handler(GtkWidget* row) {
  return m_general->button_background_color_handler(row);
}

void PreferencesDialog::storage_path_clicked_handler(GtkWidget* row) { m_storage->storage_path_clicked_handler(row); }

void PreferencesDialog::external_editor_clicked_handler() { m_tools->external_editor_clicked_handler(); }

std::string PreferencesDialog::background_image_css(const std::string& path) {
  return GeneralSection::background_image_css(path);
}

std::string PreferencesDialog::background_color_css(const GdkRGBA& color) {
  return GeneralSection::background_color_css(color);
}

void PreferencesDialog::build_style_schema_group() { m_editor->build_style_schema_group(); }

void PreferencesDialog::scheme_preview_activated_handler(GtkSourceStyleSchemePreview* preview) {
  m_editor->scheme_preview_activated_handler(preview);
}

GtkWidget* PreferencesDialog::get_style_carousel() const { return m_editor->get_style_carousel(); }

GtkSourceBuffer* PreferencesDialog::get_demo_buffer() const { return m_editor->get_demo_buffer(); }

const std::vector<GtkSourceStyleSchemePreview*>& PreferencesDialog::get_scheme_previews() const {
  return m_editor->get_scheme_previews();
}

// ---- the shortcut page ----

void PreferencesDialog::set_action_groups(const Glib::RefPtr<Gtk::Application>& application,
                                          std::vector<ActionGroupInfo> groups) {
  // To be called before the shortcut page is first shown: once built, the page is not filled
  // again, so later groups would not appear.
  m_application = application;
  m_groups = std::move(groups);
}

GtkWidget* PreferencesDialog::shortcut_row(const std::string& action, const std::string& accel) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), action.c_str());
  // An underscore in an action name would otherwise be taken for a mnemonic and vanish from the
  // title.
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
  // The key handler finds its label by this, and get_shortcut_rows() tells these rows from other
  // action rows. No reference is taken; the label lives as a child of the row.
  g_object_set_data(G_OBJECT(row), "shortcut-label", label);
  GtkEventController* keys = gtk_event_controller_key_new();
  helpers::SignalGuard::connect(
      keys, "key-pressed",
      [](GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state, gpointer self) -> gboolean {
        GtkWidget* row = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
        return static_cast<PreferencesDialog*>(self)->shortcut_key_press_handler(row, keyval, state);
      },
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
      // Two or more accelerators give one row each under an expander, all titled with the same
      // action: "app.quit" with two yields two rows. One or none gives a single row, where an
      // empty text shows "No shortcut".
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
  // Rows inside expanders are nested in widgets that libadwaita makes, so the whole tree is
  // searched. Before the page is filled only the example row can match.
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
  // Drops Caps Lock and mouse button bits, which would spoil the comparison with GDK_SHIFT_MASK
  // below.
  const GdkModifierType mods =
      static_cast<GdkModifierType>(state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK));
  // These keys are sorted out before the modifiers are looked at: movement keys return false and
  // stay free for moving the focus, even with Ctrl held, so they cannot become shortcuts.
  // BackSpace clears the shortcut instead.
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
  // Ctrl+Shift+P is more than plain Shift, so it passes the check above, and the text becomes
  // "<Control><Shift>P".
  const char* name = gdk_keyval_name(keyval);
  if (!name) return false;
  accel += name;
  // Also true when the action of this row has the combination already. The label then shows the
  // refusal, while the application's accelerators stay as they were.
  if (m_application && !m_application->get_actions_for_accel(accel).empty()) {
    gtk_shortcut_label_set_accelerator(label, "");
    gtk_shortcut_label_set_disabled_text(
        label, Glib::ustring::compose(_("Key combination already in use: %1"), accel).c_str());
    return true;
  }
  gtk_shortcut_label_set_accelerator(label, accel.c_str());
  // Replaces the action's whole list, so an action that had two accelerators keeps just this one.
  if (m_application && action != GUIDE_ACTION) m_application->set_accels_for_action(action, {accel});
  return true;
}

bool PreferencesDialog::window_close_request_handler() {
  if (m_state < 2) return false;
  m_state = 1;  // saved once per change
  // Listeners are told before the write, so they hear of the change even if saving fails.
  m_settings->signal_changed().emit();
  try {
    m_settings->save();
  } catch (const Glib::Error& error) {
    vossa::foundation::LoggingService::error(nullptr, "%s", _("Failed to save user setting."));
  }
  // False lets the window close, also after a failed save, which is only logged.
  return false;
}

}  // namespace orvandel::interface::setting
