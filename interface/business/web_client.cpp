/*
 * Sends GET and JSON POST requests through libsoup without blocking and answers each through a
 * callback. Both methods check the address, create the message and pass it to send, which bundles
 * it with a session and the callback in a Pending; on_read turns the outcome into a Reply, runs
 * the callback and frees the bundle. A refused or invalid address is answered at once, before the
 * method returns.
 */
#include "interface/business/web_client.hpp"

#include <libsoup/soup.h>

#include <glibmm/uriutils.h>

#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/network_setting.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::business {

namespace {

constexpr const char* user_agent = "Mozilla/5.0 AppleWebKit/537.36 Chrome/106.0.0.0 Safari/537.36 Edg/106.0.1370.37";

// Each request gets a new session, so a changed proxy setting applies from the next request on.
// Without a configured proxy the session keeps libsoup's default resolver.
SoupSession* make_session() {
  SoupSession* session = soup_session_new();
  auto settings = helpers::ServiceHelper::setting();
  auto network = settings ? settings->get_network() : nullptr;
  if (network && network->get_proxy_using()) {
    // The settings hold the proxy password in plain text; only their file has it encrypted.
    std::string url =
        WebClient::proxy_url(true, network->get_proxy_type(), network->get_proxy_host(), network->get_proxy_port(),
                             network->get_proxy_username(), network->get_proxy_password());
    GProxyResolver* resolver = g_simple_proxy_resolver_new(url.c_str(), nullptr);
    soup_session_set_proxy_resolver(session, resolver);
    // The session holds its own reference to the resolver.
    g_object_unref(resolver);
  }
  return session;
}

// Owns one reference to the session and one to the message from send until the end of on_read.
struct Pending {
  SoupSession* session;
  SoupMessage* message;
  WebClient::Callback callback;
};

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  WebClient::Reply reply;
  GError* error = nullptr;
  GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  if (error) {
    reply.error = error->message;
    g_error_free(error);
  } else {
    // An HTTP error such as 404 also arrives here, with its status and body; the branch above is
    // for requests that got no complete answer.
    reply.status = soup_message_get_status(pending->message);
    gsize size = 0;
    auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The data pointer may be null for an empty body. The explicit size keeps zero bytes inside
    // the body.
    if (data_bytes) reply.body.assign(data_bytes, size);
    g_bytes_unref(bytes);
  }
  // The reply is a local, so a callback must copy whatever it needs later.
  vossa::foundation::detail::call_guarded([&] { pending->callback(reply); }, "in a web request's callback");
  g_object_unref(pending->message);
  g_object_unref(pending->session);
  delete pending;
}

// Takes over the caller's reference to the message. No cancellable is passed, so a request cannot
// be stopped once sent.
void send(SoupMessage* message, WebClient::Callback callback) {
  soup_message_headers_append(soup_message_get_request_headers(message), "user-agent", user_agent);
  auto* pending = new Pending{make_session(), message, std::move(callback)};
  soup_session_send_and_read_async(pending->session, message, G_PRIORITY_DEFAULT, nullptr,
                                   helpers::SignalGuard::callback<on_read>(), pending);
}

}  // namespace

bool WebClient::is_allowed(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  // Both texts belong to the GUri, so they are copied before it is released.
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  if (g_ascii_strcasecmp(scheme.c_str(), "https") == 0) return !host.empty();
  return g_ascii_strcasecmp(scheme.c_str(), "http") == 0 &&
         (host == "127.0.0.1" || host == "localhost" || host == "::1");
}

void WebClient::get(const std::string& url, Callback callback) {
  if (!is_allowed(url)) {
    callback(Reply{0, {}, "Refused address: " + url});
    return;
  }
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (!message) {
    callback(Reply{0, {}, "Invalid address: " + url});
    return;
  }
  send(message, std::move(callback));
}

void WebClient::post_json(const std::string& url, const std::string& body, Callback callback) {
  if (!is_allowed(url)) {
    // Unlike in get, the text omits the address: the one from SubscribeAnalytics contains its
    // secret, and report logs this text.
    callback(Reply{0, {}, "Refused address"});
    return;
  }
  SoupMessage* message = soup_message_new("POST", url.c_str());
  if (!message) {
    callback(Reply{0, {}, "Invalid address"});
    return;
  }
  // g_bytes_new copies the body, so the caller's string need not outlive the call.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  soup_message_set_request_body_from_bytes(message, "application/json", bytes);
  g_bytes_unref(bytes);
  send(message, std::move(callback));
}

std::string WebClient::proxy_url(bool using_proxy, int type, const std::string& host, unsigned port,
                                 const std::string& user, const std::string& password) {
  if (!using_proxy) return {};
  std::string scheme = type != 0 ? "socks" : "http";
  std::string authority;
  if (!user.empty() && !password.empty())
    authority = Glib::uri_escape_string(user, "", false) + ":" + Glib::uri_escape_string(password, "", false) + "@";
  return scheme + "://" + authority + host + ":" + std::to_string(port) + "/";
}

}  // namespace orvandel::interface::business
