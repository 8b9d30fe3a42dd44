#pragma once

#include <memory>

#include "vossa/foundation/services.hpp"

namespace orvandel::vossa::contracts::crypto {
class IAsymmetricCipher;
class ISymmetricCipher;
}  // namespace orvandel::vossa::contracts::crypto

namespace orvandel::interface::setting {
class ServerSetting;
class UserSetting;
}  // namespace orvandel::interface::setting

namespace orvandel::interface::helpers {

// The GUI's way to its process-wide services: the one instance the service container holds for
// each type (created on first request), shared by every caller. The application registers the
// four at start-up. A call site includes the header of the type it asks for.
class ServiceHelper {
public:
  ServiceHelper() = delete;

  // The user settings.
  template <class T = setting::UserSetting> static std::shared_ptr<T> setting() {
    return vossa::foundation::Services::get<T>();
  }
  // The saved server profiles.
  template <class T = setting::ServerSetting> static std::shared_ptr<T> servers() {
    return vossa::foundation::Services::get<T>();
  }
  // The symmetric cipher.
  template <class T = vossa::contracts::crypto::ISymmetricCipher> static std::shared_ptr<T> cipher() {
    return vossa::foundation::Services::get<T>();
  }
  // The asymmetric cipher.
  template <class T = vossa::contracts::crypto::IAsymmetricCipher> static std::shared_ptr<T> pubkey() {
    return vossa::foundation::Services::get<T>();
  }
};

}  // namespace orvandel::interface::helpers
