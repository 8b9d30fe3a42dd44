#pragma once

#include <memory>
#include <string>

#include <glibmm/datetime.h>

#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

// General options of the main window and its pages.
class GeneralSetting : public orvandel::model::core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  GeneralSetting();
  static std::shared_ptr<GeneralSetting> create();

  ORVANDEL_PROPERTY(int, window_left)
  ORVANDEL_PROPERTY(int, window_top)
  ORVANDEL_PROPERTY(int, window_width)
  ORVANDEL_PROPERTY(int, window_height)
  ORVANDEL_PROPERTY(int, window_state)
  ORVANDEL_PROPERTY(unsigned, user_locale)
  ORVANDEL_PROPERTY(unsigned, color_scheme)
public:
  // Unset (a null date-time) until the feed was first downloaded.
  const Glib::DateTime& get_broadcasting() const { return m_broadcasting; }
  void set_broadcasting(const Glib::DateTime& value);
  ORVANDEL_PROPERTY(std::string, background_titlebar)
  ORVANDEL_PROPERTY(std::string, background_welcome)
  ORVANDEL_PROPERTY(std::string, background_connections)
  ORVANDEL_PROPERTY(bool, toolbar_main_icon)
  ORVANDEL_PROPERTY(bool, toolbar_main_text)
  ORVANDEL_PROPERTY(bool, toolbar_minor_text)
  ORVANDEL_PROPERTY(unsigned, starter_page)
  ORVANDEL_PROPERTY(double, connecton_icon_size)
  ORVANDEL_PROPERTY(unsigned, snippet_mode)
  ORVANDEL_PROPERTY(unsigned, recent)
  ORVANDEL_PROPERTY(unsigned, favorite)
  ORVANDEL_PROPERTY(bool, check_updates_on_startup)
  // Where the version record and the feed come from.
  ORVANDEL_PROPERTY(std::string, update_url)
  // Usage events are sent only once the user turns them on.
  ORVANDEL_PROPERTY(bool, usage_events)
  ORVANDEL_PROPERTY(std::string, measurement_url)
  ORVANDEL_PROPERTY(std::string, measurement_id)
  ORVANDEL_PROPERTY(std::string, measurement_secret)

private:
  Glib::DateTime m_broadcasting;
};

}  // namespace orvandel::interface::setting
