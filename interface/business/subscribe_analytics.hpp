#pragma once

#include <functional>
#include <string>

namespace orvandel::interface::business {

// Usage events, posted one per report to a measurement endpoint, only when the user turned them on
// in the preferences. Nothing waits for a report and no failure reaches the user.
class SubscribeAnalytics {
public:
  SubscribeAnalytics() = delete;

  struct Config {
    bool enabled = false;
    std::string endpoint;  // the collection address, ".../mp/collect"
    std::string measurement_id;
    std::string secret;
    std::string client_id;
  };

  // One event with the user's settings.
  static void report(const std::string& event_name, const std::string& page_url, const std::string& page_title);
  // One event with the given configuration; `done` (optional) gets whether the endpoint accepted it.
  static void report(const Config& config, const std::string& event_name, const std::string& page_url,
                     const std::string& page_title, std::function<void(bool)> done = {});

  // The compact JSON body of one event.
  static std::string build_body(const std::string& client_id, const std::string& event_name,
                                const std::string& page_url, const std::string& page_title);
  static std::string build_url(const Config& config);
  // The same address with the secret masked, for the log.
  static std::string build_logged_url(const Config& config);
  static std::string platform();
  static std::string language();
};

}  // namespace orvandel::interface::business
