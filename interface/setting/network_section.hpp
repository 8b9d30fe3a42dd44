#pragma once

#include "interface/setting/preferences_section.hpp"

namespace orvandel::interface::setting {

// The "network" page of the preferences: the proxy of HTTP requests; its details matter only while it is on.
class NetworkSection : public PreferencesSection {
public:
  NetworkSection();

protected:
  void bind(UserSetting& settings) override;
};

}  // namespace orvandel::interface::setting
