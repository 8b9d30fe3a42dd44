/*
 * Sends HTTP requests with libsoup and saves downloads to disk. Text requests build a message,
 * attach optional JSON and finish in a callback that passes on the body or the error. Downloads
 * run a blocking read loop on whichever thread calls it and write to a temporary file that is
 * renamed over the target at the end. Both paths create their session in one place, which applies
 * the proxy and the user agent. The only shared state is the function that supplies the proxy
 * settings, guarded by a mutex.
 */
#include "interface/helpers/http_helper.hpp"
#include "interface/helpers/signal_guard.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include "marnel/setting/network_setting.hpp"
#include "orvandel/config.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"
#include "vossa/supports/database/connection_impl.hpp"

namespace orvandel::interface::helpers {

namespace {

using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

// Guards the function kept in source(). Both are function-local statics, so they exist from first
// use whatever the order of static initialisation.
std::mutex& source_lock() {
  static std::mutex lock;
  return lock;
}

HttpHelper::NetworkSource& source() {
  static HttpHelper::NetworkSource value;
  return value;
}

// g_object_unref complains about null, so members that were never filled are skipped here.
template <class T> void unref(T* object) {
  if (object) g_object_unref(object);
}

// The caller must not free or use `error` afterwards. What is stored is a plain Glib::Error, so a
// handler tells failures apart by domain and code rather than by subclass.
std::exception_ptr error_of(GError* error) {
  Glib::Error wrapped(error);  // takes the error
  return std::make_exception_ptr(wrapped);
}

using Cancellable = HttpHelper::Cancellable;

GCancellable* c_of(const Cancellable& cancellable) { return cancellable ? cancellable->gobj() : nullptr; }

bool cancelled(const Cancellable& cancellable) { return cancellable && cancellable->is_cancelled(); }

// The request of a "request_..." call, alive until its answer has been read.
struct Request {
  // Both pointers are owned references, released together when the request is deleted.
  SoupSession* session = nullptr;
  SoupMessage* message = nullptr;
  Cancellable cancellable;
  std::function<void(GBytes*, GError*)> done;
  ~Request() {
    unref(message);
    unref(session);
  }
};

// Sends `message` through a new session and hands the body (or the error) to `done` on the main
// loop; nothing once `cancellable` is cancelled.
void send(SoupMessage* message, const Cancellable& cancellable, std::function<void(GBytes*, GError*)> done) {
  // Takes over the caller's reference to `message`. The request travels through the C call as a
  // raw pointer and is owned again in the completion lambda, so it lives exactly as long as the
  // transfer.
  auto* request = new Request;
  request->session = HttpHelper::make_session();
  request->message = message;
  request->cancellable = cancellable;
  request->done = std::move(done);
  soup_session_send_and_read_async(
      request->session, message, G_PRIORITY_DEFAULT, c_of(cancellable),
      SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
        // Owned from the first statement, so the message and session are released on success,
        // failure and cancellation alike.
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        // GIO completes a cancelled call too, with a "cancelled" error; this test is what keeps
        // that from reaching the caller. `body` and `error` are freed right after `done`, which
        // has to copy whatever it wants to keep.
        if (!cancelled(request->cancellable))
          vossa::foundation::detail::call_guarded([&] { request->done(body, error); }, "in an HTTP callback");
        if (body) g_bytes_unref(body);
        if (error) g_error_free(error);
      }),
      request);
}

// Returns null only with `error` filled in, either by the URI parser or by the line that covers a
// null from libsoup. Callers depend on that and read error->code and error->message without a
// check.
SoupMessage* new_message(const std::string& method, const std::string& url, GError** error) {
  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), error);
  if (!uri) return nullptr;
  SoupMessage* message = soup_message_new_from_uri(method.c_str(), uri);
  g_uri_unref(uri);
  if (!message) g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "%s", _("Failed to send HTTP request."));
  return message;
}

// A null `json` means a request without a body; an empty string still sends one, of zero length.
void request(const std::string& method, const std::string& url, const std::string* json,
             HttpHelper::Callback<std::string> callback, const Cancellable& cancellable) {
  GError* error = nullptr;
  SoupMessage* message = new_message(method, url, &error);
  if (!message) {
    // A bad URL is reported through the callback like any later failure, so callers have one error
    // path. error_of takes the GError, which is why it is not freed here.
    auto failure = std::make_shared<AsyncResult<std::string>>(error_of(error));
    vossa::foundation::invoke_on_main_loop([callback, failure, cancellable] {
      if (!cancelled(cancellable)) callback(failure);
    });
    return;
  }
  soup_message_headers_append(soup_message_get_request_headers(message), "Accept", "application/json");
  if (json) {
    // g_bytes_new copies the text, so `json` need not outlive this call. The message keeps its own
    // reference to the bytes, and ours is dropped at once.
    GBytes* body = g_bytes_new(json->data(), json->size());
    soup_message_set_request_body_from_bytes(message, "application/json", body);
    g_bytes_unref(body);
  }
  send(message, cancellable, [callback](GBytes* body, GError* error) {
    // Copied because error_of takes ownership, while the completion lambda in send() still frees
    // the original.
    if (error) return callback(std::make_shared<AsyncResult<std::string>>(error_of(g_error_copy(error))));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    // For an empty body GLib may return a null pointer with size 0, and std::string must not be
    // built from null.
    callback(std::make_shared<AsyncResult<std::string>>(std::string(data ? data : "", size)));
  });
}

// A temporary file beside `filename` that takes its place only when it is complete.
class TempFile {
public:
  // The file lies in the target's directory because a rename replaces a file in one step only
  // within a file system. For "/tmp/a.png" the template is "/tmp/.a.png.XXXXXX"; g_mkstemp_full
  // writes the chosen letters into m_path itself. The mode 0644 is still reduced by the umask.
  explicit TempFile(const std::string& filename) : m_target(filename) {
    const auto dir = Glib::path_get_dirname(filename);
    m_path = Glib::build_filename(dir, "." + Glib::path_get_basename(filename) + ".XXXXXX");
    m_fd = g_mkstemp_full(m_path.data(), O_WRONLY | O_CLOEXEC, 0644);
  }
  ~TempFile() {
    if (m_fd >= 0) close(m_fd);
    if (!m_committed) g_unlink(m_path.c_str());
  }
  // A copy would close the same descriptor and unlink the same path a second time.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return m_fd >= 0; }
  const std::string& path() const { return m_path; }
  // write() may take fewer bytes than offered: if 10000 of 16384 are accepted, the loop goes on
  // with the other 6384. An interrupted call is repeated, any other failure leaves errno for the
  // caller to report.
  bool write(const char* data, gsize size) {
    while (size > 0) {
      auto written = ::write(m_fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= static_cast<gsize>(written);
    }
    return true;
  }
  // Closes the file and renames it over the target.
  bool commit() {
    const int fd = m_fd;
    m_fd = -1;
    if (fsync(fd) != 0 || close(fd) != 0) return false;
    // The data was synced before this point, so after a crash the target name should not lead to
    // contents that never reached the disk.
    if (g_rename(m_path.c_str(), m_target.c_str()) != 0) return false;
    // Set only after the rename; until then the destructor removes the temporary file.
    m_committed = true;
    return true;
  }

private:
  std::string m_target;
  std::string m_path;
  int m_fd = -1;
  bool m_committed = false;
};

// Always returns false, so a caller can log and fail in one expression, as in `commit() ||
// download_failed(...)`.
bool download_failed(int code, const std::string& message) {
  LoggingService::error(nullptr, "Failed to download data: %d : %s", code, message.c_str());
  return false;
}

// Blocks until the body is stored or something fails. The session is created here, on the thread
// that uses it. A null `network` means no proxy of our own, and `error` is read only after a call
// that reported failure.
bool download_with(const model::setting::NetworkSetting* network, const std::string& filename, const std::string& url,
                   const std::string& referer, GCancellable* cancellable) {
  GError* error = nullptr;
  SoupMessage* message = new_message("GET", url, &error);
  if (!message) {
    const bool result = download_failed(error->code, error->message);
    g_error_free(error);
    return result;
  }
  if (!referer.empty())
    soup_message_headers_append(soup_message_get_request_headers(message), "referer", referer.c_str());
  SoupSession* session = HttpHelper::make_session(network);
  // A stream comes back for an error status too, such as 404 with its HTML page. Hence the status
  // test below, made before any file is created.
  GInputStream* in = soup_session_send(session, message, cancellable, &error);
  bool ok = false;
  if (!in) {
    download_failed(error->code, error->message);
    g_error_free(error);
  } else if (const auto status = soup_message_get_status(message); status < 200 || status >= 300) {
    download_failed(static_cast<int>(status), soup_message_get_reason_phrase(message));
  } else {
    TempFile file(filename);
    if (!file.ok()) {
      download_failed(errno, g_strerror(errno));
    } else {
      char buffer[16384];
      for (;;) {
        // Cancelling also ends up here, as a negative result with an error; leaving the scope then
        // deletes the partial file. Zero is the end of the body and the only way to commit.
        const gssize read = g_input_stream_read(in, buffer, sizeof buffer, cancellable, &error);
        if (read < 0) {
          download_failed(error->code, error->message);
          g_clear_error(&error);
          break;
        }
        if (read == 0) {
          ok = file.commit() || download_failed(errno, g_strerror(errno));
          break;
        }
        if (!file.write(buffer, static_cast<gsize>(read))) {
          download_failed(errno, g_strerror(errno));
          break;
        }
      }
    }
  }
  if (in) {
    g_input_stream_close(in, nullptr, nullptr);
    g_object_unref(in);
  }
  g_object_unref(message);
  g_object_unref(session);
  return ok;
}

}  // namespace

void HttpHelper::set_network_source(NetworkSource value) {
  std::lock_guard lock(source_lock());
  source() = std::move(value);
}

// The source function runs with the lock held, and std::mutex is not recursive: it must not call
// network() or set_network_source() itself. The shared pointer keeps the settings alive after the
// lock is released.
std::shared_ptr<const model::setting::NetworkSetting> HttpHelper::network() {
  std::lock_guard lock(source_lock());
  return source() ? source()() : nullptr;
}

std::string HttpHelper::user_agent() {
  std::string agent = "Orvandel/";
  agent.append(config::version);
  return agent.append(" (Linux)");
}

// An empty proxy URL, or no settings at all, leaves the "proxy-resolver" property at libsoup's
// default.
SoupSession* HttpHelper::make_session(const model::setting::NetworkSetting* network) {
  const auto agent = user_agent();
  const std::string url =
      network ? vossa::supports::database::ConnectionImpl::build_proxy_url(*network) : std::string();
  if (url.empty()) return soup_session_new_with_options("user-agent", agent.c_str(), nullptr);
  // An empty list of hosts to ignore, so every host goes through the proxy, local ones included.
  const gchar* no_bypass[] = {nullptr};
  GProxyResolver* resolver = g_simple_proxy_resolver_new(url.c_str(), const_cast<gchar**>(no_bypass));
  SoupSession* session =
      soup_session_new_with_options("user-agent", agent.c_str(), "proxy-resolver", resolver, nullptr);
  // The session holds its own reference to the resolver.
  g_object_unref(resolver);
  return session;
}

SoupSession* HttpHelper::make_session() {
  auto setting = network();
  return make_session(setting.get());
}

void HttpHelper::request_simple_async(const std::string& method, const std::string& url, Callback<std::string> callback,
                                      const Cancellable& cancellable) {
  request(method, url, nullptr, std::move(callback), cancellable);
}

void HttpHelper::request_with_json_async(const std::string& method, const std::string& url,
                                         const std::string& json_data, Callback<std::string> callback,
                                         const Cancellable& cancellable) {
  request(method, url, &json_data, std::move(callback), cancellable);
}

std::string HttpHelper::request_finish(const Result<std::string>& result) { return result->get(); }

bool HttpHelper::download_file(const std::string& filename, const std::string& url, const std::string& referer,
                               const Cancellable& cancellable) {
  auto setting = network();
  return download_with(setting.get(), filename, url, referer, c_of(cancellable));
}

void HttpHelper::download_file_async(const std::string& filename, const std::string& url, const std::string& referer,
                                     Callback<bool> callback, const Cancellable& cancellable) {
  // The settings are read here, on the caller's thread; the worker gets its own copy.
  std::shared_ptr<model::setting::NetworkSetting> copy;
  // Without settings `copy` stays null and the worker passes null on. Any further field that the
  // proxy URL comes to depend on has to be copied here too, or the worker will see its default.
  if (auto setting = network()) {
    copy = model::setting::NetworkSetting::create();
    copy->set_proxy_using(setting->get_proxy_using());
    copy->set_proxy_type(setting->get_proxy_type());
    copy->set_proxy_host(setting->get_proxy_host());
    copy->set_proxy_port(setting->get_proxy_port());
    copy->set_proxy_username(setting->get_proxy_username());
    copy->set_proxy_password(setting->get_proxy_password());
  }
  // Everything is captured by value, since the caller's references may be gone by the time the
  // worker runs.
  vossa::foundation::run_async<bool>(
      [copy, filename, url, referer, cancellable] {
        return download_with(copy.get(), filename, url, referer, c_of(cancellable));
      },
      std::move(callback), G_PRIORITY_DEFAULT_IDLE, cancellable);
}

// The URL comes first here and the file name second, the reverse of download_file; both are
// strings, so the compiler will not notice a swap.
void HttpHelper::download_file_simple(const std::string& url, const std::string& filename, Callback<bool> callback,
                                      const Cancellable& cancellable) {
  vossa::foundation::run_async<bool>(
      [url, filename, cancellable] {
        GFile* source = g_file_new_for_uri(url.c_str());
        TempFile file(filename);
        GFile* target = g_file_new_for_path(file.path().c_str());
        GError* error = nullptr;
        // The temporary file already exists when the copy starts, so without the overwrite flag
        // GIO would refuse with an "exists" error.
        bool ok = file.ok() &&
                  g_file_copy(source, target, G_FILE_COPY_OVERWRITE, c_of(cancellable), nullptr, nullptr, &error);
        if (ok) ok = file.commit();
        if (!ok)
          LoggingService::error(nullptr, "failed to download file: %s", error ? error->message : g_strerror(errno));
        if (error) g_error_free(error);
        g_object_unref(target);
        g_object_unref(source);
        return ok;
      },
      std::move(callback), G_PRIORITY_DEFAULT_IDLE, cancellable);
}

bool HttpHelper::download_finish(const Result<bool>& result) { return result->get(); }

// Entries of an unexpected shape are skipped rather than failing the list:
// {"data":[{"id":"a"},{"id":7},"b"]} gives just "a". Text that cannot be parsed gives an empty
// list, which callers cannot tell from a service without models.
std::vector<std::string> HttpHelper::parse_models(const std::string& body) {
  std::vector<std::string> ids;
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (vossa::helpers::JsonGuard::load_data(parser, body, _("The model list"), &error)) {
    JsonNode* root = json_parser_get_root(parser);
    JsonObject* object = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    JsonNode* data = object ? json_object_get_member(object, "data") : nullptr;
    if (data && JSON_NODE_HOLDS_ARRAY(data)) {
      JsonArray* array = json_node_get_array(data);
      for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (!JSON_NODE_HOLDS_OBJECT(element)) continue;
        JsonNode* id = json_object_get_member(json_node_get_object(element), "id");
        // The node type is tested first, as a value type exists only for value nodes; null, arrays
        // and objects drop out there, numbers and booleans in the second test.
        if (id && JSON_NODE_HOLDS_VALUE(id) && json_node_get_value_type(id) == G_TYPE_STRING)
          ids.emplace_back(json_node_get_string(id));
      }
    }
  } else {
    LoggingService::debug(nullptr, "Failed to get models: %s", error->message);
    g_error_free(error);
  }
  // The nodes belong to the parser, so it goes last, after the strings have been copied into
  // `ids`.
  g_object_unref(parser);
  return ids;
}

}  // namespace orvandel::interface::helpers
