#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>

#include "vossa/foundation/async.hpp"

typedef struct _SoupSession SoupSession;

namespace orvandel::model::setting {
class NetworkSetting;
}

namespace orvandel::interface::helpers {

// The HTTP client functions of the application, on libsoup 3: every request goes through a new
// session that honours the proxy of the network settings, sends the user agent of this program and
// verifies TLS. No endpoint is built in: every URL comes from the caller.
//
// The asynchronous functions complete on the main loop, unless their cancellable was cancelled by
// then: cancelling stops the transfer and no callback comes.
class HttpHelper {
public:
  using Cancellable = Glib::RefPtr<Gio::Cancellable>;
  using NetworkSource = std::function<std::shared_ptr<const orvandel::model::setting::NetworkSetting>()>;
  template <class T> using Callback = vossa::foundation::AsyncCallback<T>;
  template <class T> using Result = std::shared_ptr<vossa::foundation::AsyncResult<T>>;

  HttpHelper() = delete;

  // Where the proxy settings come from (the user settings, once they are loaded); none: direct.
  static void set_network_source(NetworkSource source);
  static std::shared_ptr<const orvandel::model::setting::NetworkSetting> network();

  // "Orvandel/<version> (Linux)".
  static std::string user_agent();
  // A new session (the caller's reference) through the proxy of `network` when it is in use.
  static SoupSession* make_session(const orvandel::model::setting::NetworkSetting* network);
  static SoupSession* make_session();

  // The response body, whatever the status; a failure to send or read is the error.
  static void request_simple_async(const std::string& method, const std::string& url, Callback<std::string> callback,
                                   const Cancellable& cancellable = {});
  static void request_with_json_async(const std::string& method, const std::string& url, const std::string& json_data,
                                      Callback<std::string> callback, const Cancellable& cancellable = {});
  static std::string request_finish(const Result<std::string>& result);

  // Downloads `url` into `filename`: true only for a 2xx answer whose whole body arrived. The body
  // goes to a temporary file beside the target that replaces it at the end, so a failure leaves
  // the old file as it was; failures are logged. Blocks the calling thread (a worker).
  static bool download_file(const std::string& filename, const std::string& url, const std::string& referer,
                            const Cancellable& cancellable = {});
  // The same on a worker thread.
  static void download_file_async(const std::string& filename, const std::string& url, const std::string& referer,
                                  Callback<bool> callback, const Cancellable& cancellable = {});
  // Copies the resource named by the URI `url` with GIO (no session, no headers), the same way.
  static void download_file_simple(const std::string& url, const std::string& filename, Callback<bool> callback,
                                   const Cancellable& cancellable = {});
  static bool download_finish(const Result<bool>& result);

  // The identifiers in the model list of an OpenAI-compatible service ("data"[]."id").
  static std::vector<std::string> parse_models(const std::string& body);
};

}  // namespace orvandel::interface::helpers
