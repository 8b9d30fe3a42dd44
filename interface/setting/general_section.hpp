#pragma once

#include <string>

#include <gdk/gdk.h>
#include <sigc++/signal.h>

#include "interface/setting/preferences_section.hpp"

namespace orvandel::interface::setting {

// The "general" page of the preferences: language and theme, the three backgrounds, toolbars,
// the connections page, snippets, favourites and updates.
class GeneralSection : public PreferencesSection {
public:
  GeneralSection();

  // A background row ("titlebar", "welcome", "connections") changed after the dialog was built:
  // the main window restyles that view at once with the row's text.
  sigc::signal<void(const std::string&, const std::string&)>& signal_background_changed() {
    return m_signal_background_changed;
  }
  // The image and colour buttons of a background row.
  void button_background_image_handler(GtkWidget* row);
  // Returns the colour chooser on show (borrowed; it goes with any response).
  GtkWidget* button_background_color_handler(GtkWidget* row);
  // The CSS of a background image file; the text of a background colour.
  static std::string background_image_css(const std::string& path);
  static std::string background_color_css(const GdkRGBA& color);

protected:
  void bind(UserSetting& settings) override;

private:
  void add_background_buttons(GtkWidget* row);
  void bind_icon_size(orvandel::model::core::Object& general);

  sigc::signal<void(const std::string&, const std::string&)> m_signal_background_changed;
};

}  // namespace orvandel::interface::setting
