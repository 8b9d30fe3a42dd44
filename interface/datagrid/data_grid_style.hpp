#pragma once

#include <memory>
#include <string>
#include <utility>

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

namespace Gtk {
class CssProvider;
}

namespace orvandel::interface::setting {
class DataGridSetting;
class UserSetting;
}  // namespace orvandel::interface::setting

namespace orvandel::interface::datagrid {

// The user's grid colours and font as one style sheet for the display, for the value classes of the
// grid cells ("datagrid-integer", "datagrid-dbnull", ...) and the cell under the pointer. One per
// process; it installs itself again whenever the user settings change.
class DataGridStyle {
public:
  static DataGridStyle& get_default();

  // Binds the style to the settings and applies it; later calls do nothing.
  void initialize(const std::shared_ptr<setting::UserSetting>& setting);

  // The style sheet of the settings.
  static std::string build(const setting::DataGridSetting& setting);
  // Family and size of a font text such as "Cascadia Mono 11"; "monospace" and "10" when it names
  // none, and size "10" when it names a family only.
  static std::pair<std::string, std::string> parse_font(const std::string& text);

private:
  DataGridStyle() = default;
  void apply();

  std::shared_ptr<setting::UserSetting> m_setting;
  Glib::RefPtr<Gtk::CssProvider> m_provider;
  sigc::connection m_changed;
};

}  // namespace orvandel::interface::datagrid
