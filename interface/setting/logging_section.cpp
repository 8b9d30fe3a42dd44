#include "interface/setting/logging_section.hpp"

#include "interface/setting/logging_setting.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::setting {

LoggingSection::LoggingSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/logging.ui") {}

void LoggingSection::bind(UserSetting& settings) {
  auto& logging = *settings.get_logging();
  // The sizes are MiB; a stored 0 shows the first item.
  bind_combo("combo_logging_filesize", logging, "file-size-max", {1, 2, 5, 10});
  bind_combo("combo_logging_loglevel", logging, "logger-level");
}

}  // namespace orvandel::interface::setting
