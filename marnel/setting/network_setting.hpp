#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "marnel/core/object.hpp"

namespace orvandel::model::setting {

// The proxy through which HTTP requests go. `proxy_type` 0 is HTTP, any other value SOCKS.
class NetworkSetting : public core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<NetworkSetting> create();

  ORVANDEL_PROPERTY(bool, proxy_using)
  ORVANDEL_PROPERTY(int, proxy_type)
  ORVANDEL_PROPERTY(std::string, proxy_host)
  ORVANDEL_PROPERTY(std::uint16_t, proxy_port)
  ORVANDEL_PROPERTY(std::string, proxy_username)
  ORVANDEL_PROPERTY(std::string, proxy_password)
};

}  // namespace orvandel::model::setting
