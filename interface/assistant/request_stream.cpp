/*
 * Carries one request to an AI service over libcurl on a worker thread and passes the answer on
 * while it arrives. start launches run, which drives the transfer in a loop; libcurl hands the
 * bytes to write_callback, and received sends them either through m_events and m_emit to the
 * caller's handler or, for an error status, into m_error_body. Failures leave run as exceptions
 * through fail, which masks them. cancel is the one entry from other threads and shares only the
 * atomic flag and the locked m_multi with the worker. The status, error text and event state are
 * not reset, so an object serves a single run.
 */
#include "interface/assistant/request_stream.hpp"

#include <curl/curl.h>
#include <gio/gio.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <json-glib/json-glib.h>

#include "interface/exceptions/user_error.hpp"
#include "interface/helpers/http_helper.hpp"
#include "interface/setting/language_provider.hpp"
#include "marnel/setting/network_setting.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"
#include "vossa/helpers/string_helper.hpp"
#include "vossa/supports/database/connection_impl.hpp"

namespace orvandel::interface::assistant {

namespace {

using Clock = std::chrono::steady_clock;

// An error answer is kept up to this size for its message.
constexpr std::size_t ERROR_BODY_LIMIT = 64 * 1024;

bool is_loopback_host(const char* host) {
  if (!host) return false;
  if (g_ascii_strcasecmp(host, "localhost") == 0) return true;
  GInetAddress* address = g_inet_address_new_from_string(host);
  const bool loopback = address && g_inet_address_get_is_loopback(address);
  if (address) g_object_unref(address);
  return loopback;
}

// The string member `name` of `object`, or null.
const char* string_member(JsonObject* object, const char* name) {
  // A null object counts as having no member, so error_message can pass its object unchecked. The
  // text belongs to the node: copy it before the parser is released.
  JsonNode* node = object ? json_object_get_member(object, name) : nullptr;
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return nullptr;
  return json_node_get_string(node);
}

// The proxy of the network settings in libcurl's form; "" when none is in use.
std::string settings_proxy() {
  auto network = helpers::HttpHelper::network();
  if (!network) return "";
  std::string url = vossa::supports::database::ConnectionImpl::build_proxy_url(*network);
  // libcurl reads a bare "socks" as version 4; the settings mean the one that resolves names too.
  if (g_str_has_prefix(url.c_str(), "socks://")) url = "socks5h" + url.substr(5);
  return url;
}

}  // namespace

RequestStream::RequestStream(StreamRequest request) : m_request(std::move(request)) {
  static constexpr std::string_view prefix = "Authorization: Bearer ";
  // The prefix must match exactly, as models_async writes it. A header with no key after it is
  // skipped because mask would find an empty secret at every position and never finish.
  for (const auto& header : m_request.headers)
    if (header.compare(0, prefix.size(), prefix) == 0 && header.size() > prefix.size())
      m_secrets.push_back(header.substr(prefix.size()));
  if (!m_request.proxy.empty())
    if (GUri* uri = g_uri_parse(m_request.proxy.c_str(),
                                static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED), nullptr)) {
      if (const char* password = g_uri_get_password(uri); password && *password) {
        // The URI was parsed with its escapes kept, so this is the password as written, say
        // "p%40ss". The unescaped "p@ss" is added when it differs, since an echo may hold either
        // form.
        m_secrets.emplace_back(password);
        gchar* plain = g_uri_unescape_string(password, nullptr);
        if (plain && *plain && m_secrets.back() != plain) m_secrets.emplace_back(plain);
        g_free(plain);
      }
      g_uri_unref(uri);
    }
}

RequestStream::~RequestStream() = default;

std::shared_ptr<RequestStream> RequestStream::start(StreamRequest request, EventHandler on_event,
                                                    vossa::foundation::AsyncCallback<void> callback) {
  // The settings are read here, on the main loop; the worker keeps what they said.
  if (request.proxy.empty()) request.proxy = settings_proxy();
  auto stream = std::make_shared<RequestStream>(std::move(request));
  // The handler has to be in place before the worker starts. The lambda below owns a reference, so
  // the object lives through run even when the caller drops the returned pointer.
  stream->m_on_event = std::move(on_event);
  vossa::foundation::run_async<void>([stream] { stream->run(); }, std::move(callback), G_PRIORITY_DEFAULT);
  return stream;
}

void RequestStream::models_async(const setting::LanguageProvider& provider,
                                 vossa::foundation::AsyncCallback<std::vector<std::string>> callback,
                                 const Glib::RefPtr<Gio::Cancellable>& cancellable) {
  using Ids = std::vector<std::string>;
  StreamRequest request;
  request.url = provider.get_api_url() + "/models";
  request.method = "GET";
  request.headers = {"Accept: application/json"};
  if (!provider.get_api_key().empty()) request.headers.push_back("Authorization: Bearer " + provider.get_api_key());
  request.timeout_seconds = provider.get_timeout_in_seconds();
  request.ca_file = provider.get_ca_file();
  // Written on the worker, read on the main loop once the transfer has ended.
  auto body = std::make_shared<std::string>();
  // The callback needs the connection's id, which exists only after start has returned; the shared
  // cell bridges that. Call this method on the main loop, so that the callback cannot run before
  // the id is stored.
  auto handler = std::make_shared<gulong>(0);
  auto stream = start(
      std::move(request), [body](const std::string& event) { body->append(event); },
      [body, callback, cancellable, handler](const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) {
        if (cancellable && *handler) cancellable->disconnect(*handler);
        if (cancellable && cancellable->is_cancelled()) return;
        Ids ids;
        try {
          result->get();
          ids = helpers::HttpHelper::parse_models(*body);
        } catch (const Glib::Error& error) {
          vossa::foundation::LoggingService::debug(nullptr, "Failed to get models: %s", error.what());
        }
        if (callback) callback(std::make_shared<vossa::foundation::AsyncResult<Ids>>(std::move(ids)));
      });
  // On a cancellable that is already cancelled, connect runs the slot at once and returns 0; the
  // callback then has nothing to disconnect and returns without calling anyone.
  if (cancellable) *handler = cancellable->connect([stream] { stream->cancel(); });
}

void RequestStream::cancel() {
  // The flag is set before the wake-up, so the worker finds it when its poll returns. A wake-up
  // that comes just before the poll is remembered by libcurl and ends that poll at once. Without a
  // running transfer the flag alone does the work.
  m_cancelled = true;
  std::lock_guard guard(m_lock);
  if (m_multi) curl_multi_wakeup(m_multi);
}

bool RequestStream::is_allowed_url(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const bool allowed = (scheme && g_ascii_strcasecmp(scheme, "https") == 0) ||
                       (scheme && g_ascii_strcasecmp(scheme, "http") == 0 && is_loopback_host(g_uri_get_host(uri)));
  g_uri_unref(uri);
  return allowed;
}

bool RequestStream::is_local_url(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const bool local = is_loopback_host(g_uri_get_host(uri));
  g_uri_unref(uri);
  return local;
}

std::string RequestStream::error_message(const std::string& body) {
  std::string message;
  JsonParser* parser = json_parser_new();
  if (vossa::helpers::JsonGuard::load_data(parser, body, _("The answer"), nullptr)) {
    JsonNode* root = json_parser_get_root(parser);
    JsonObject* object = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    JsonNode* error = object ? json_object_get_member(object, "error") : nullptr;
    // {"error":{"message":"busy"}}, {"error":"busy"} and {"message":"busy"} all give "busy". An
    // "error" object without a message text falls through to the whole body.
    if (error && JSON_NODE_HOLDS_OBJECT(error)) {
      if (const char* text = string_member(json_node_get_object(error), "message")) message = text;
    } else if (const char* text = string_member(object, "error")) {
      message = text;
    } else if (const char* text = string_member(object, "message")) {
      message = text;
    }
  }
  g_object_unref(parser);
  if (message.empty()) message = vossa::helpers::StringHelper::strip(body);
  // A page of HTML says little more than its first line.
  Glib::ustring shown(message);
  // Checked before size and substr, which count characters and need valid UTF-8. The empty result
  // makes run report the bare HTTP status instead.
  if (!shown.validate()) return "";
  if (shown.size() > 300) shown = shown.substr(0, 300) + "...";
  return shown;
}

std::string RequestStream::mask(std::string text) const {
  // Stepping by 3 passes over the stars just written; otherwise a secret made of stars would be
  // found again without end.
  for (const auto& secret : m_secrets)
    for (std::size_t at = 0; (at = text.find(secret, at)) != std::string::npos; at += 3)
      text.replace(at, secret.size(), "***");
  return text;
}

void RequestStream::fail(GQuark domain, int code, const std::string& message) const {
  throw Glib::Error(domain, code, mask(message));
}

std::size_t RequestStream::write_callback(char* data, std::size_t size, std::size_t count, void* self) {
  static_cast<RequestStream*>(self)->received(data, size * count);
  // libcurl aborts the transfer when fewer bytes are reported than it gave, so the full count is
  // returned even if received dropped some.
  return size * count;
}

void RequestStream::received(const char* data, std::size_t size) {
  m_last_read = Clock::now();
  if (m_status == 0) curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &m_status);
  if (m_status < 200 || m_status > 299) {
    // With 65,000 bytes kept and 1,000 arriving, 536 are added to reach 65,536. The inner min
    // keeps the unsigned difference from wrapping.
    m_error_body.append(data, std::min(size, ERROR_BODY_LIMIT - std::min(ERROR_BODY_LIMIT, m_error_body.size())));
    return;
  }
  m_events.feed(data, size, m_emit);
}

void RequestStream::run() {
  const auto user_error = exceptions::user_error_quark();
  const int curl_code = static_cast<int>(exceptions::UserError::CURL);
  if (!is_allowed_url(m_request.url))
    fail(user_error, curl_code,
         Glib::ustring::compose(_("Only https, or http to this computer, may reach an AI service: %1"), m_request.url));

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  for (const auto& header : m_request.headers) {
    curl_slist* list = curl_slist_append(headers.get(), header.c_str());
    if (!list) fail(user_error, curl_code, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    // Appending to a list that is not empty returns the same head, so reset without release would
    // free the list it is about to hold. After a failed append the old list is still owned and is
    // freed when fail throws.
    headers.release();
    headers.reset(list);
  }
  char error_text[CURL_ERROR_SIZE] = {};
  const long timeout = m_request.timeout_seconds > 0 ? m_request.timeout_seconds : 120;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, m_request.url.c_str());
  // Masking works on complete events rather than on raw reads, so a key split between two reads is
  // still caught.
  m_emit = [this](const std::string& event) {
    if (m_secrets.empty()) m_on_event(event);
    else m_on_event(mask(event));
  };
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!m_request.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, m_request.ca_file.c_str());
  // Plain text allowed only because it stays on this computer must not go through a proxy.
  if (g_str_has_prefix(m_request.url.c_str(), "http:")) curl_easy_setopt(h, CURLOPT_PROXY, "");
  else if (!m_request.proxy.empty()) curl_easy_setopt(h, CURLOPT_PROXY, m_request.proxy.c_str());
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (m_request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    // libcurl keeps this pointer without copying, so m_request.body must stay unchanged until the
    // transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_request.body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &RequestStream::write_callback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
  // Keeps libcurl from using signals for its time-outs, which would be unsuitable on a worker
  // thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  m_easy = h;

  CURLM* multi = curl_multi_init();
  {
    std::lock_guard guard(m_lock);
    m_multi = multi;
  }
  curl_multi_add_handle(multi, h);
  m_last_read = Clock::now();
  CURLcode code = CURLE_OK;
  bool timed_out = false;
  // A request cancelled before this point skips the loop and sends nothing.
  for (int running = 1; running && !m_cancelled;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (!running || m_cancelled) break;
    const auto idle = Clock::now() - m_last_read;
    // Measures silence, not total time: with a limit of 120 seconds an answer may stream for an
    // hour if no gap reaches 120 seconds.
    if (idle >= std::chrono::seconds(timeout)) {
      timed_out = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(timeout) - idle);
    // The added millisecond makes up for the truncation above, so the loop does not spin just
    // short of the limit. With 600 ms left it waits up to 601 ms; with 70 seconds left, 1000 ms.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(left.count() + 1, 1000)), nullptr);
  }
  int queued = 0;
  // The transfer's result comes only through this queue, which must be read before the handle is
  // removed.
  while (CURLMsg* message = curl_multi_info_read(multi, &queued))
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  {
    // Cleared under the lock before the cleanup, so cancel cannot wake a handle that has been
    // freed.
    std::lock_guard guard(m_lock);
    m_multi = nullptr;
  }
  curl_multi_remove_handle(multi, h);
  curl_multi_cleanup(multi);
  m_easy = nullptr;

  // Cancellation and time-out are tested first because a transfer stopped midway leaves no result
  // and code still reads CURLE_OK.
  if (m_cancelled) fail(G_IO_ERROR, G_IO_ERROR_CANCELLED, _("The request was cancelled."));
  if (timed_out)
    fail(user_error, curl_code, Glib::ustring::compose(_("The AI service did not answer within %1 seconds."), timeout));
  if (code != CURLE_OK) fail(user_error, curl_code, error_text[0] ? error_text : curl_easy_strerror(code));
  // An answer without a body never reaches received, so its status has not been read yet. The easy
  // handle is still alive here, although it has left the multi handle.
  if (m_status == 0) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
  // Redirects are not followed, libcurl's default, so a 302 ends here as an error too.
  if (m_status < 200 || m_status > 299) {
    std::string message = error_message(m_error_body);
    if (message.empty()) message = Glib::ustring::compose(_("HTTP status %1"), m_status);
    fail(g_quark_from_static_string("HTTP"), static_cast<int>(m_status),
         Glib::ustring::compose(_("The AI service answered %1: %2"), m_status, message));
  }
  // Reached only after a complete 2xx answer; whatever finish hands on goes through m_emit and is
  // masked like the rest.
  m_events.finish(m_emit);
}

}  // namespace orvandel::interface::assistant
