#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>

#include "interface/assistant/event_stream.hpp"
#include "vossa/foundation/async.hpp"

typedef void CURL;
typedef void CURLM;

namespace orvandel::interface::setting {
class LanguageProvider;
}

namespace orvandel::interface::assistant {

// What one request to an AI service sends.
struct StreamRequest {
  std::string url;
  // "POST" with the body, or "GET" without one.
  std::string method = "POST";
  // "Name: value" lines, sent in this order.
  std::vector<std::string> headers;
  std::string body;
  // How long the service may keep the request waiting: for the connection, for the first byte of
  // the answer and between two reads.
  int timeout_seconds = 120;
  // CA certificates to check the service against instead of the system's; empty for the system's.
  std::string ca_file;
  // The proxy an https request goes through, in libcurl's form; empty: the network settings' proxy
  // when it is in use (filled in by start), else the environment's.
  std::string proxy;
};

// One HTTP POST to an AI service on libcurl, run on a worker thread, whose answer is cut into its
// JSON objects (EventStream) as it arrives. Certificates and host names are verified; plain http
// goes only to this computer. An answer with a status other than 2xx fails with the service's own
// message, and no piece of it is handed on. A bearer key or proxy password of the request never
// appears in a failure's text nor in an event handed on: a service or a proxy that echoes the
// request gets its echo masked before anyone can log or show it.
//
// Failures: ("orvandel-interface-exceptions-user-error-quark", CURL) for the transport and the
// time-out, ("HTTP", status) for an error answer, (G_IO_ERROR, G_IO_ERROR_CANCELLED) after cancel.
class RequestStream : public std::enable_shared_from_this<RequestStream> {
public:
  using EventHandler = std::function<void(const std::string&)>;

  explicit RequestStream(StreamRequest request);
  ~RequestStream();
  RequestStream(const RequestStream&) = delete;
  RequestStream& operator=(const RequestStream&) = delete;

  // Starts the transfer. `on_event` runs on the worker with each answer object, in order;
  // `callback` runs on the main loop once the transfer has ended and no more events will come.
  static std::shared_ptr<RequestStream> start(StreamRequest request, EventHandler on_event,
                                              vossa::foundation::AsyncCallback<void> callback);
  // The model identifiers that `provider` lists at "<api-url>/models", asked with its key through the
  // same transport. Never fails: a failure is logged and gives an empty list. Nothing is called
  // once `cancellable` is cancelled, which also stops the transfer.
  static void models_async(const setting::LanguageProvider& provider,
                           vossa::foundation::AsyncCallback<std::vector<std::string>> callback,
                           const Glib::RefPtr<Gio::Cancellable>& cancellable = {});
  // Stops the transfer at once; callable from any thread, also after the end.
  void cancel();
  bool is_cancelled() const { return m_cancelled; }

  // Whether `url` may carry a request: https anywhere, http only to a loopback address.
  static bool is_allowed_url(const std::string& url);
  // Whether `url` names a service on this computer (a loopback host).
  static bool is_local_url(const std::string& url);
  // The service's message in an error answer: the "message" of its "error" object, its "error"
  // text, or the body itself, shortened.
  static std::string error_message(const std::string& body);

private:
  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* self);
  void run();
  void received(const char* data, std::size_t size);
  [[noreturn]] void fail(GQuark domain, int code, const std::string& message) const;
  std::string mask(std::string text) const;

  StreamRequest m_request;
  EventHandler m_on_event;
  // m_on_event behind the masking.
  EventHandler m_emit;
  EventStream m_events;
  // Texts that never leave the transfer: the bearer key, the proxy password.
  std::vector<std::string> m_secrets;
  // The answer's status once its first byte arrived (0 before); an error answer is kept whole.
  long m_status = 0;
  std::string m_error_body;
  std::chrono::steady_clock::time_point m_last_read;
  std::atomic<bool> m_cancelled{false};
  // Guards m_multi between the worker and cancel.
  std::mutex m_lock;
  CURLM* m_multi = nullptr;
  // The handle of the running transfer, on the worker.
  CURL* m_easy = nullptr;
};

}  // namespace orvandel::interface::assistant
