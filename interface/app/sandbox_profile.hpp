#pragma once

#include <string>

namespace orvandel::interface::app {

// The "Local sandbox" profile for the local sandbox server that scripts/run starts. Its address
// and account come from the environment (ORVANDEL_SANDBOX_HOST, _PORT, _USER, _PASSWORD_FILE).
class SandboxProfile {
public:
  SandboxProfile() = delete;

  static constexpr const char* title = "Local sandbox";

  // Adds and saves the profile, its password encrypted, when the sandbox is described and no
  // profile is saved yet; true when it added one.
  static bool ensure();
};

}  // namespace orvandel::interface::app
