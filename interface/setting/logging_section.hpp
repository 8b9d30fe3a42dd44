#pragma once

#include "interface/setting/preferences_section.hpp"

namespace orvandel::interface::setting {

// The "logging" page of the preferences: the size of a log file slice and the level written.
class LoggingSection : public PreferencesSection {
public:
  LoggingSection();

protected:
  void bind(UserSetting& settings) override;
};

}  // namespace orvandel::interface::setting
