#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvandel::interface::business {

// The version record the web service answers for the running build. `policy` says what the client
// does: 0 nothing, 1 offer the update, any other value announce it at once.
class AppVersion {
public:
  std::string version = "0.0.0.0";
  std::string product = "multiple";
  std::string branch = "multiple";
  std::string features;
  std::string arch = "x86-64";
  std::string os = "windows";
  std::uint8_t policy = 0;
  std::vector<std::string> packages;

  // A record from the JSON text of the service: members name the fields, unknown members are
  // ignored, missing ones keep their defaults. Throws Glib::Error when the text is not JSON;
  // null when its root is not an object.
  static std::shared_ptr<AppVersion> parse(const std::string& text);
};

}  // namespace orvandel::interface::business
