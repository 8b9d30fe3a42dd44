#pragma once

#include <map>
#include <memory>
#include <string>

#include "interface/intellisense/vendor_setting.hpp"

namespace orvandel::interface::intellisense {

// The keyword and function lists of every vendor: the user's Profile/intellisense.json, seeded from
// the built-in copy when the user has none, so that the user may edit it.
class IntelliSetting {
public:
  using Settings = std::map<std::string, std::shared_ptr<VendorSetting>>;

  // `document` is the user-data folder; the file is its Profile/intellisense.json.
  static std::shared_ptr<IntelliSetting> create(const std::string& document);
  explicit IntelliSetting(std::string path);

  // Reads the file into the map (a non-empty path replaces the stored one), replacing vendors by
  // their upper-cased name and keeping the others; false when missing or malformed.
  bool load(const std::string& path = {});
  // Writes every vendor, four-space indent; false with a GLib warning on failure.
  bool save();

  // Vendor name in upper case to its lists.
  Settings& get_settings() { return m_settings; }
  const std::string& get_path() const { return m_path; }

  // Copies the built-in file to `path` as one line of JSON; failures go to the main log.
  static void seed(const std::string& path);

private:
  Settings m_settings;
  std::string m_path;
};

}  // namespace orvandel::interface::intellisense
