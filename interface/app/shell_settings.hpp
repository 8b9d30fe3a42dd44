#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glibmm/datetime.h>

namespace orvandel::model::setting {
class NetworkSetting;
}

namespace orvandel::interface::app {

// The options of the user settings that the application shell reads and writes, in one place.
class ShellSettings {
public:
  ShellSettings() = delete;

  // orvandel.json in the profile folder; both throw Glib::Error.
  static void load(const std::string& path);
  static void save();

  // general
  static int get_window_width();
  static void set_window_width(int value);
  static int get_window_height();
  static void set_window_height(int value);
  static int get_window_state();
  static void set_window_state(int value);
  static unsigned get_user_locale();
  static unsigned get_color_scheme();
  static Glib::DateTime get_broadcasting();
  static void set_broadcasting(const Glib::DateTime& value);
  static std::string get_background(const std::string& view);
  static unsigned get_starter_page();
  static double get_connecton_icon_size();
  static unsigned get_recent();
  static unsigned get_favorite();
  static bool get_check_updates_on_startup();
  // storage
  static std::string get_user_data();
  static void set_user_data(const std::string& value);
  static std::string get_user_logs();
  static void set_user_logs(const std::string& value);
  // logging
  static unsigned get_file_size_max();
  static int get_logger_level();
  // network
  static std::shared_ptr<model::setting::NetworkSetting> get_network();
  // web service and usage events
  static std::string get_update_url();
  static bool get_usage_events();
  static std::string get_measurement_id();
  static std::string get_measurement_secret();
  static std::string get_measurement_url();
};

}  // namespace orvandel::interface::app
