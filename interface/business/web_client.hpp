#pragma once

#include <functional>
#include <string>

#include <glibmm/bytes.h>
#include <glibmm/error.h>

namespace orvandel::interface::business {

// The HTTP requests of the update service, the feed and the usage events: one libsoup session
// that goes through the user's proxy, TLS verification on.
class WebClient {
public:
  WebClient() = delete;

  // The outcome of one request: the status (0 when nothing came back), the body, or the error.
  struct Reply {
    unsigned status = 0;
    std::string body;
    std::string error;
    bool ok() const { return error.empty() && status >= 200 && status <= 299; }
  };
  using Callback = std::function<void(const Reply&)>;

  // Only https addresses leave the machine; plain http is accepted for the loopback host alone.
  static bool is_allowed(const std::string& url);

  static void get(const std::string& url, Callback callback);
  static void post_json(const std::string& url, const std::string& body, Callback callback);

  // The proxy address the session uses for the user's network settings; empty without a proxy.
  static std::string proxy_url(bool using_proxy, int type, const std::string& host, unsigned port,
                               const std::string& user, const std::string& password);
};

}  // namespace orvandel::interface::business
