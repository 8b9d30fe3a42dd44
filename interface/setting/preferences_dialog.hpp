#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <giomm/actiongroup.h>
#include <gtkmm/application.h>
#include <sigc++/signal.h>

#include "interface/helpers/foreign_widget.hpp"
#include "interface/setting/preferences_section.hpp"

typedef struct _AdwPreferencesPage AdwPreferencesPage;
typedef struct _GtkSourceStyleSchemePreview GtkSourceStyleSchemePreview;
typedef struct _GtkSourceBuffer GtkSourceBuffer;

namespace orvandel::interface::setting {

class EditorSection;
class GeneralSection;
class StorageSection;
class ToolsSection;
class UserSetting;

// The settings window: one page per section of the settings (a .ui file and a small class each,
// see preferences_section.hpp), the shortcut page, then the pages features add. Every row
// edits one option of the settings root in place. When the window closes after a change it emits
// the root's "changed" and saves orvandel.json; when nothing changed it writes nothing. Its
// shortcut page assigns and clears the accelerators of every action group.
class PreferencesDialog : public helpers::AdwPreferencesWindowBase, private PreferencesHost {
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
  sigc::signal<void(const std::string&, const std::string&)>& signal_background_changed();
  // The buttons of the background, storage and external editor rows; `row` is the row they fill.
  void button_background_image_handler(GtkWidget* row);
  // Returns the colour chooser on show (borrowed; it goes with any response).
  GtkWidget* button_background_color_handler(GtkWidget* row);
  void storage_path_clicked_handler(GtkWidget* row);
  void external_editor_clicked_handler();
  // The CSS of a background image file; the text of a background colour.
  static std::string background_image_css(const std::string& path);
  static std::string background_color_css(const GdkRGBA& color);

  // The style scheme carousel of the editor page (filled shortly after the page is first shown).
  void build_style_schema_group();
  void scheme_preview_activated_handler(GtkSourceStyleSchemePreview* preview);
  GtkWidget* get_style_carousel() const;
  // The sample script above the carousel, which follows the editor options.
  GtkSourceBuffer* get_demo_buffer() const;
  const std::vector<GtkSourceStyleSchemePreview*>& get_scheme_previews() const;

private:
  // PreferencesHost
  void row_changed(const std::string& name, bool restart) override;
  bool is_built() const override { return m_state != 0; }
  Gtk::Window& get_window() override { return *this; }

  void add_section(std::unique_ptr<PreferencesSection> section);
  GtkWidget* shortcut_row(const std::string& action, const std::string& accel);
  void restart_notice();
  void visible_page_changed();

  std::shared_ptr<UserSetting> m_settings;
  int m_state = 0;
  bool m_notice_shown = false;
  bool m_shortcuts_built = false;
  std::vector<std::unique_ptr<PreferencesSection>> m_sections;
  std::set<std::string> m_shown;
  GeneralSection* m_general = nullptr;
  EditorSection* m_editor = nullptr;
  StorageSection* m_storage = nullptr;
  ToolsSection* m_tools = nullptr;
  Glib::RefPtr<Gtk::Builder> m_shortcut_builder;
  AdwPreferencesPage* m_shortcut_page = nullptr;
  GtkWidget* m_guide = nullptr;
  Glib::RefPtr<Gtk::Application> m_application;
  std::vector<ActionGroupInfo> m_groups;
};

}  // namespace orvandel::interface::setting
