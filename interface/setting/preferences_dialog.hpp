#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/actiongroup.h>
#include <gtkmm/application.h>

#include "interface/helpers/foreign_widget.hpp"

typedef struct _AdwPreferencesPage AdwPreferencesPage;
typedef struct _AdwPreferencesGroup AdwPreferencesGroup;

namespace orvandel::model::core {
class Object;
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

  std::shared_ptr<UserSetting> m_settings;
  int m_state = 0;
  bool m_notice_shown = false;
  bool m_shortcuts_built = false;
  std::vector<std::pair<std::string, GtkWidget*>> m_rows;
  AdwPreferencesPage* m_shortcut_page = nullptr;
  Glib::RefPtr<Gtk::Application> m_application;
  std::vector<ActionGroupInfo> m_groups;
};

}  // namespace orvandel::interface::setting
