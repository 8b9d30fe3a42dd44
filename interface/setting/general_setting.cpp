/*
 * Holds the general options of the application: window placement, language, theme, backgrounds,
 * toolbars, list limits and the update and usage settings. class_info makes them reachable by text
 * key, which is how GeneralSection binds its rows, and the constructor supplies starting values.
 * The broadcasting time has a handwritten setter, because an empty time needs care when old and
 * new values are compared.
 */
#include "interface/setting/general_setting.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& GeneralSetting::class_info() {
  // Keys must match the literals used elsewhere letter for letter. GeneralSection, for one, reads
  // and writes "connecton-icon-size" in exactly this spelling.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<GeneralSetting>("OrvandelInterfaceSettingGeneralSetting")
          .property("window-left", &GeneralSetting::get_window_left, &GeneralSetting::set_window_left)
          .property("window-top", &GeneralSetting::get_window_top, &GeneralSetting::set_window_top)
          .property("window-width", &GeneralSetting::get_window_width, &GeneralSetting::set_window_width)
          .property("window-height", &GeneralSetting::get_window_height, &GeneralSetting::set_window_height)
          .property("window-state", &GeneralSetting::get_window_state, &GeneralSetting::set_window_state)
          .property("user-locale", &GeneralSetting::get_user_locale, &GeneralSetting::set_user_locale)
          .property("color-scheme", &GeneralSetting::get_color_scheme, &GeneralSetting::set_color_scheme)
          .property("broadcasting", &GeneralSetting::get_broadcasting, &GeneralSetting::set_broadcasting)
          .property("background-titlebar", &GeneralSetting::get_background_titlebar,
                    &GeneralSetting::set_background_titlebar)
          .property("background-welcome", &GeneralSetting::get_background_welcome,
                    &GeneralSetting::set_background_welcome)
          .property("background-connections", &GeneralSetting::get_background_connections,
                    &GeneralSetting::set_background_connections)
          .property("toolbar-main-icon", &GeneralSetting::get_toolbar_main_icon, &GeneralSetting::set_toolbar_main_icon)
          .property("toolbar-main-text", &GeneralSetting::get_toolbar_main_text, &GeneralSetting::set_toolbar_main_text)
          .property("toolbar-minor-text", &GeneralSetting::get_toolbar_minor_text,
                    &GeneralSetting::set_toolbar_minor_text)
          .property("starter-page", &GeneralSetting::get_starter_page, &GeneralSetting::set_starter_page)
          .property("connecton-icon-size", &GeneralSetting::get_connecton_icon_size,
                    &GeneralSetting::set_connecton_icon_size)
          .property("snippet-mode", &GeneralSetting::get_snippet_mode, &GeneralSetting::set_snippet_mode)
          .property("recent", &GeneralSetting::get_recent, &GeneralSetting::set_recent)
          .property("favorite", &GeneralSetting::get_favorite, &GeneralSetting::set_favorite)
          .property("check-updates-on-startup", &GeneralSetting::get_check_updates_on_startup,
                    &GeneralSetting::set_check_updates_on_startup)
          .property("update-url", &GeneralSetting::get_update_url, &GeneralSetting::set_update_url)
          .property("usage-events", &GeneralSetting::get_usage_events, &GeneralSetting::set_usage_events)
          .property("measurement-url", &GeneralSetting::get_measurement_url, &GeneralSetting::set_measurement_url)
          .property("measurement-id", &GeneralSetting::get_measurement_id, &GeneralSetting::set_measurement_id)
          .property("measurement-secret", &GeneralSetting::get_measurement_secret,
                    &GeneralSetting::set_measurement_secret)
          .build();
  return info;
}

// The icon size is a floating-point value because it feeds a GTK adjustment, which works in
// doubles. The recent and favorite limits both start at 6.
GeneralSetting::GeneralSetting()
    : m_toolbar_main_text(true),
      m_toolbar_minor_text(true),
      m_connecton_icon_size(96.0),
      m_snippet_mode(1),
      m_recent(6),
      m_favorite(6),
      m_update_url("https://updates.orvandel.org"),
      m_measurement_url("https://www.google-analytics.com/mp/collect"),
      m_measurement_id("G-7TK9WB5XRM"),
      m_measurement_secret("Zk1gLn8nLh4qRr2kTa0kJd") {}

// Stores the time and notifies only on a real change. Going from empty to a time, or back to
// empty, counts as a change; setting empty over empty does not.
void GeneralSetting::set_broadcasting(const Glib::DateTime& value) {
  // Both sides are tested before equal is called, since an empty DateTime has no time to compare.
  // equal compares the moment, not the zone: 12:00 at +00 and 13:00 at +01 on the same day are the
  // same, so the stored value is then kept.
  const bool same = (!value && !m_broadcasting) || (value && m_broadcasting && value.equal(m_broadcasting));
  if (same) return;
  // Stored before the signal, so a handler that reads the property sees the new time.
  m_broadcasting = value;
  // The name sent must equal the key registered in class_info, so that listeners can tell which
  // property changed.
  signal_notify().emit("broadcasting");
}

std::shared_ptr<GeneralSetting> GeneralSetting::create() { return std::make_shared<GeneralSetting>(); }

}  // namespace orvandel::interface::setting
