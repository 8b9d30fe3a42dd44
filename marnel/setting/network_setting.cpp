/*
 * Registers the proxy settings as named properties and creates the object that holds them. Generic
 * code finds a field by the hyphenated string, such as "proxy-host", not by its C++ name.
 */
#include "marnel/setting/network_setting.hpp"

namespace orvandel::model::setting {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& NetworkSetting::class_info() {
  static const ClassInfo info =
      ClassBuilder<NetworkSetting>("OrvandelModelSettingNetworkSetting")
          .property("proxy-using", &NetworkSetting::get_proxy_using, &NetworkSetting::set_proxy_using)
          .property("proxy-type", &NetworkSetting::get_proxy_type, &NetworkSetting::set_proxy_type)
          .property("proxy-host", &NetworkSetting::get_proxy_host, &NetworkSetting::set_proxy_host)
          .property("proxy-port", &NetworkSetting::get_proxy_port, &NetworkSetting::set_proxy_port)
          .property("proxy-username", &NetworkSetting::get_proxy_username, &NetworkSetting::set_proxy_username)
          .property("proxy-password", &NetworkSetting::get_proxy_password, &NetworkSetting::set_proxy_password)
          .build();
  return info;
}

// Each call makes a separate object, so code that is to share one set of proxy settings must pass
// this pointer on.
std::shared_ptr<NetworkSetting> NetworkSetting::create() { return std::make_shared<NetworkSetting>(); }

}  // namespace orvandel::model::setting
