#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>

#include "interface/helpers/file_picker.hpp"

typedef struct _AdwPreferencesPage AdwPreferencesPage;
typedef struct _GObject GObject;
typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class Window;
}
namespace orvandel::model::core {
class Object;
}

namespace orvandel::interface::setting {

class UserSetting;

// What a section of the preferences tells the dialog that shows it.
class PreferencesHost {
public:
  virtual ~PreferencesHost() = default;
  // A row changed the settings: it counts as a change once the dialog is built, and `restart`
  // asks for the notice about options read at the next start. Rows named "EDITOR..." make every
  // editor apply the editor options again.
  virtual void row_changed(const std::string& name, bool restart) = 0;
  // False while the dialog is being built: the rows' first values are no change.
  virtual bool is_built() const = 0;
  // The dialog's window, for pickers and message boxes over it.
  virtual Gtk::Window& get_window() = 0;
};

// One page of the preferences: its rows come from a .ui file whose root is an AdwPreferencesPage
// with the id "page" (its name, icon and title set there), and the section binds each row to one
// option of the settings. A feature adds its own page by deriving from this class (the .ui file
// beside its other resources) and registering a factory with add_type in app::Features.
//
// Each row starts from the option's value and writes every change back at once; the change is
// reported to the host under the control's widget name ("name" in the .ui file, else its id).
class PreferencesSection {
public:
  using Factory = std::function<std::unique_ptr<PreferencesSection>()>;

  virtual ~PreferencesSection();
  PreferencesSection(const PreferencesSection&) = delete;
  PreferencesSection& operator=(const PreferencesSection&) = delete;

  // Sections that features add, shown after the built-in ones in the order added.
  static void add_type(Factory factory);
  static const std::vector<Factory>& get_types();
  // Forgets the sections features added.
  static void clear_types();

  // Builds the page from the .ui file and binds its rows to `settings`.
  void build(const std::shared_ptr<UserSetting>& settings, PreferencesHost& host);
  AdwPreferencesPage* get_page() const { return m_page; }
  // A bound control by its id (the row itself for combo and entry rows); null when none.
  GtkWidget* get_row(const std::string& id) const;
  // Runs once, the first time the page is shown (to fill what is costly to make).
  virtual void on_first_shown() {}

protected:
  explicit PreferencesSection(std::string resource_path);

  // Binds the rows of the .ui file; build() calls it once.
  virtual void bind(UserSetting& settings) = 0;

  // The object of that id in the .ui file; a missing id fails at once, naming it.
  GObject* object(const char* id) const;
  GtkWidget* widget(const char* id) const;
  // Row bindings: the control `id` edits `property` of `section`.
  GtkWidget* bind_switch(const char* id, orvandel::model::core::Object& section, const char* property);
  GtkWidget* bind_spin(const char* id, orvandel::model::core::Object& section, const char* property);
  // An item's position is the value, or the value of `values` at that position.
  GtkWidget* bind_combo(const char* id, orvandel::model::core::Object& section, const char* property,
                        std::vector<int> values = {});
  // A number option takes only a number of up to 65535.
  GtkWidget* bind_entry(const char* id, orvandel::model::core::Object& section, const char* property);
  GtkWidget* bind_color(const char* id, orvandel::model::core::Object& section, const char* property);
  GtkWidget* bind_font(const char* id, orvandel::model::core::Object& section, const char* property);
  // Writes a number into a property of whatever number kind it is.
  static void set_number(orvandel::model::core::Object& section, const std::string& property, double value);
  // Keeps a control that tests and the dialog look up by id without binding it.
  void keep(const char* id, GtkWidget* control) { m_rows[id] = control; }
  // The widget name a change is reported under.
  static std::string name_of(GtkWidget* control);

  // What a file or folder button does with a picker's answer other than a choice: a failure is
  // logged and shown over the dialog, a dismissal only logged.
  void report_picker_failure(const helpers::FilePicker::Answer& answer) const;

  PreferencesHost& host() const { return *m_host; }
  // Cancelled when the section goes: a picker's answer that comes later leaves it alone.
  const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const { return m_cancellable; }

private:
  std::string m_resource;
  Glib::RefPtr<Gtk::Builder> m_builder;
  AdwPreferencesPage* m_page = nullptr;
  PreferencesHost* m_host = nullptr;
  std::map<std::string, GtkWidget*> m_rows;
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
};

}  // namespace orvandel::interface::setting
