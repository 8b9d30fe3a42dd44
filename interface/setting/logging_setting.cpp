/*
 * Names the two logging options as properties, so that they can be reached by name, as the
 * preferences page does with "file-size-max" and "logger-level"; the names must match on both
 * sides.
 */
#include "interface/setting/logging_setting.hpp"

namespace orvandel::interface::setting {

const model::core::ClassInfo& LoggingSetting::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<LoggingSetting>("OrvandelInterfaceSettingLoggingSetting")
          .property("file-size-max", &LoggingSetting::get_file_size_max, &LoggingSetting::set_file_size_max)
          .property("logger-level", &LoggingSetting::get_logger_level, &LoggingSetting::set_logger_level)
          .build();
  return info;
}

LoggingSetting::LoggingSetting() = default;

std::shared_ptr<LoggingSetting> LoggingSetting::create() { return std::make_shared<LoggingSetting>(); }

}  // namespace orvandel::interface::setting
