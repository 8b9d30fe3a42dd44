#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <giomm/actiongroup.h>
#include <gtkmm/application.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"

typedef struct _AdwPreferencesPage AdwPreferencesPage;
typedef struct _AdwPreferencesGroup AdwPreferencesGroup;
typedef struct _GtkSourceStyleSchemePreview GtkSourceStyleSchemePreview;
typedef struct _GtkSourceBuffer GtkSourceBuffer;

namespace orvandel::model::core {
class Object;
}

namespace orvandel::interface::assistant {
class AssistantSettingPage;
}

namespace orvandel::interface::setting {

class UserSetting;

// The settings window: every row edits one option of the settings root in place. When it closes
// after a change it emits the root's "changed" and saves orvandel.json; when nothing changed it
// writes nothing. Its shortcut page assigns and clears the accelerators of every action group.
class PreferencesDialog : public helpers::AdwPreferencesWindowBase {
public:
  // One group of named actions as the application registers it.
  struct ActionGroupInfo {
    std::string name;
    std::string title;
    std::string description;
    Glib::RefPtr<Gio::ActionGroup> group;
  };

  explicit PreferencesDialog(std::shared_ptr<UserSetting> settings);
  ~PreferencesDialog() override;

  // The application whose accelerator table the shortcut page edits, and its action groups in
  // the registry's order.
  void set_action_groups(const Glib::RefPtr<Gtk::Application>& application, std::vector<ActionGroupInfo> groups);
  // Fills the shortcut page (done once, shortly after the page is first shown).
  void build_shortcut_page();
  // The key press of a shortcut row titled `action` with shortcut label `label`.
  bool shortcut_key_press_handler(GtkWidget* row, guint keyval, GdkModifierType state);

  int get_change_state() const { return m_state; }
  bool get_restart_notice_shown() const { return m_notice_shown; }
  // A row of the dialog by its id (borrowed), for tests.
  GtkWidget* get_row(const std::string& id) const;
  // The shortcut rows of a full action name, for tests.
  std::vector<GtkWidget*> get_shortcut_rows(const std::string& action) const;

  // Closes as the close button does: emits and saves when something changed.
  bool window_close_request_handler();

  // A background row ("titlebar", "welcome", "connections") changed: the main window restyles
  // that view at once with the row's text.
  sigc::signal<void(const std::string&, const std::string&)>& signal_background_changed() {
    return m_signal_background_changed;
  }
  // The buttons of the background, storage and external editor rows; `row` is the row they fill.
  void button_background_image_handler(GtkWidget* row);
  // Returns the colour chooser on show (borrowed; it goes with any response).
  GtkWidget* button_background_color_handler(GtkWidget* row);
  void storage_path_clicked_handler(GtkWidget* row);
  void external_editor_clicked_handler();
  // The CSS of a background image file; the text of a background colour.
  static std::string background_image_css(const std::string& path);
  static std::string background_color_css(const GdkRGBA& color);

  // Initialises the AI page (done once, when it is first shown).
  void start_assistant_page();
  assistant::AssistantSettingPage* get_assistant_page() const { return m_assistant_page; }

  // Fills the style scheme carousel (done once, shortly after the editor page is first shown).
  void build_style_schema_group();
  void scheme_preview_activated_handler(GtkSourceStyleSchemePreview* preview);
  GtkWidget* get_style_carousel() const { return m_carousel; }
  // The sample script above the carousel, which follows the editor options.
  GtkSourceBuffer* get_demo_buffer() const { return m_demo_buffer; }
  const std::vector<GtkSourceStyleSchemePreview*>& get_scheme_previews() const { return m_previews; }

private:
  AdwPreferencesGroup* add_group(AdwPreferencesPage* page, const char* title, const char* description = nullptr);
  GtkWidget* add_switch(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                        const char* property, const char* name = nullptr);
  GtkWidget* add_spin(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                      const char* property, double lower, double upper, double step, const char* name = nullptr);
  GtkWidget* add_combo(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                       const char* property, const std::vector<const char*>& items, const char* name = nullptr,
                       const std::vector<int>& values = {});
  GtkWidget* add_entry(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                       const char* property, bool password = false, const char* name = nullptr);
  GtkWidget* add_color(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                       const char* property);
  GtkWidget* add_font(AdwPreferencesGroup* group, const char* id, const char* title, model::core::Object& section,
                      const char* property, const char* name = nullptr);
  GtkWidget* shortcut_row(const std::string& action, const std::string& accel);
  // A row changed: counts as a change once the dialog is built; editor rows re-apply editors.
  void row_changed(const std::string& name, bool restart);
  void restart_notice();
  void build_pages();
  void add_background_buttons(GtkWidget* row);
  void add_icon_size(AdwPreferencesGroup* group, model::core::Object& general);
  void add_style_schema_group(AdwPreferencesPage* page);
  void apply_editor_to_demo();
  // Runs `work` once after `delay_ms`, unless the dialog is gone by then.
  void later(unsigned delay_ms, std::function<void()> work);

  std::shared_ptr<UserSetting> m_settings;
  int m_state = 0;
  bool m_notice_shown = false;
  bool m_shortcuts_built = false;
  std::vector<std::pair<std::string, GtkWidget*>> m_rows;
  AdwPreferencesPage* m_shortcut_page = nullptr;
  assistant::AssistantSettingPage* m_assistant_page = nullptr;
  bool m_assistant_started = false;
  Glib::RefPtr<Gtk::Application> m_application;
  std::vector<ActionGroupInfo> m_groups;
  sigc::signal<void(const std::string&, const std::string&)> m_signal_background_changed;
  GtkWidget* m_carousel = nullptr;
  GtkSourceBuffer* m_demo_buffer = nullptr;
  GtkWidget* m_demo_view = nullptr;
  std::vector<GtkSourceStyleSchemePreview*> m_previews;
  bool m_schemes_built = false;
  std::vector<sigc::connection> m_timers;
  // A picker's answer that comes after the dialog has gone finds it expired.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace orvandel::interface::setting
