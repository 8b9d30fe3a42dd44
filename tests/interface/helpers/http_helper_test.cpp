/*
 * Exercises HttpHelper's asynchronous requests, downloads, model list parsing and proxy setup
 * against two small servers on the loopback address. Both servers answer on the main loop that the
 * test itself turns, so a reply is sent and received while wait_for iterates, without threads of
 * the test's own. LocalServer is a libsoup server with handlers by path and a record of requests;
 * RawServer sends fixed bytes and can therefore break the protocol. The fixture gives each test a
 * scratch folder and a fresh LocalServer, and clears the static network source afterwards.
 */
#include "interface/helpers/http_helper.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "marnel/setting/network_setting.hpp"
#include "orvandel/config.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace orvandel::interface::helpers::http_helper_test {
namespace {

using Texts = std::vector<std::string>;

// What a handler of the local server saw of one request.
struct Seen {
  std::string method;
  std::string path;
  std::string body;
  // Keys are lower case, so a test looks up "content-type" however the client spelled it. If a
  // header is repeated, the last value stays.
  std::map<std::string, std::string> headers;
};

// An HTTP server on 127.0.0.1 that answers on the test's main loop.
class LocalServer {
public:
  using Handler = std::function<void(SoupServerMessage*, const Seen&)>;

  // Port 0 lets the system choose a free port. The real one is read back from the server's URI,
  // because the tests need it for their URLs and for the proxy settings.
  LocalServer() {
    m_server = soup_server_new(nullptr, nullptr);
    GError* error = nullptr;
    EXPECT_TRUE(soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(m_server);
    gchar* text = g_uri_to_string(static_cast<GUri*>(uris->data));
    m_base = text;
    // The trailing slash is dropped so that base() + "/echo" has a single one between port and
    // path.
    if (!m_base.empty() && m_base.back() == '/') m_base.pop_back();
    m_port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_free(text);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path makes this the handler for all paths, and dispatch does the routing. The server
    // keeps a pointer to this object, which is why copying is deleted below.
    soup_server_add_handler(m_server, nullptr, &LocalServer::dispatch, this, nullptr);
  }
  ~LocalServer() {
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  void on(const std::string& path, Handler handler) { m_handlers[path] = std::move(handler); }
  const std::string& base() const { return m_base; }
  unsigned port() const { return m_port; }
  const std::vector<Seen>& seen() const { return m_seen; }

  static void reply(SoupServerMessage* message, unsigned status, const std::string& body,
                    const char* type = "application/json") {
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
  }

private:
  static void dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<LocalServer*>(data);
    Seen seen;
    seen.method = soup_server_message_get_method(message);
    seen.path = path;
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // A request without a body leaves the text empty; otherwise the length is used, as the data
    // may contain zero bytes.
    if (body && body->length) seen.body.assign(body->data, static_cast<std::size_t>(body->length));
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      gchar* lower = g_ascii_strdown(name, -1);
      seen.headers[lower] = value;
      g_free(lower);
    }
    // Recorded before the handler is looked up, so requests that end in the 404 below count too.
    self->m_seen.push_back(seen);
    auto handler = self->m_handlers.find(path);
    if (handler == self->m_handlers.end()) return reply(message, 404, "not here", "text/plain");
    handler->second(message, seen);
  }

  SoupServer* m_server = nullptr;
  std::string m_base;
  unsigned m_port = 0;
  std::map<std::string, Handler> m_handlers;
  std::vector<Seen> m_seen;
};

// A server on 127.0.0.1 that answers every connection with `response` and closes it.
class RawServer {
public:
  explicit RawServer(std::string response) : m_response(std::move(response)) {
    m_service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* effective = nullptr;
    EXPECT_TRUE(g_socket_listener_add_address(G_SOCKET_LISTENER(m_service), address, G_SOCKET_TYPE_STREAM,
                                              G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr));
    m_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_object_unref(effective);
    g_object_unref(address);
    g_object_unref(loopback);
    g_signal_connect(m_service, "incoming", G_CALLBACK(&RawServer::incoming), this);
    g_socket_service_start(m_service);
  }
  ~RawServer() {
    g_socket_service_stop(m_service);
    g_socket_listener_close(G_SOCKET_LISTENER(m_service));
    g_object_unref(m_service);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
  // Answers without reading the request, then closes. A response that promises more bytes than it
  // holds thus reaches the client as a transfer cut short.
  static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* self = static_cast<RawServer*>(data);
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, self->m_response.data(), self->m_response.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }

  std::string m_response;
  GSocketService* m_service = nullptr;
  guint16 m_port = 0;
};

// T appears in the callback type and cannot be deduced from a lambda, so callers name it. The
// result is null until the callback runs, and get() returns the value or throws the error it
// carries. If the wait runs out, the expectation fails and a default value comes back, which for
// bool is false.
template <class T> T wait_for(const std::function<void(HttpHelper::Callback<T>)>& start) {
  HttpHelper::Result<T> result;
  start([&](const HttpHelper::Result<T>& r) { result = r; });
  EXPECT_TRUE(tests::iterate_until([&] { return result != nullptr; }));
  return result ? result->get() : T{};
}

class HttpHelperTest : public ::testing::Test {
protected:
  // The source is static, so one left in place would still decide how the requests of later tests
  // are sent.
  void TearDown() override { HttpHelper::set_network_source({}); }

  std::string file_in_folder(const std::string& name) { return Glib::build_filename(m_folder.path(), name); }
  // Sorted because the directory order is not defined. The whole list is compared, so a temporary
  // file left behind would show.
  Texts folder_entries() {
    Texts names;
    Glib::Dir dir(m_folder.path());
    for (const std::string name : dir) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
  }

  tests::ScratchFolder m_folder;
  LocalServer m_server;
};

TEST_F(HttpHelperTest, RequestsSendTheirHeadersAndReturnAnyBody) {
  // The handler puts the request body into its answer, so one comparison covers both directions,
  // including the non-ASCII bytes of "ü". Status 201 is a result like 200.
  m_server.on("/echo", [](SoupServerMessage* message, const Seen& seen) {
    LocalServer::reply(message, 201, "{\"got\":" + seen.body + "}");
  });
  const auto body = wait_for<std::string>([&](auto done) {
    HttpHelper::request_with_json_async("POST", m_server.base() + "/echo", "{\"a\":\"ü\"}", done);
  });
  EXPECT_EQ(body, "{\"got\":{\"a\":\"ü\"}}");
  ASSERT_EQ(m_server.seen().size(), 1u);
  const auto& seen = m_server.seen()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.headers.at("accept"), "application/json");
  EXPECT_EQ(seen.headers.at("content-type"), "application/json");
  const std::string agent = seen.headers.at("user-agent");
  EXPECT_EQ(agent, std::string("Orvandel/") + config::version + " (Linux)");

  // The body of an error answer is the result; the caller judges it.
  EXPECT_EQ(
      wait_for<std::string>([&](auto done) { HttpHelper::request_simple_async("GET", m_server.base() + "/x", done); }),
      "not here");
  // Without an HTTP answer there is an error instead of a body: nothing is expected to listen on
  // port 1, and wait_for throws the connection failure.
  EXPECT_THROW(wait_for<std::string>(
                   [&](auto done) { HttpHelper::request_simple_async("GET", "http://127.0.0.1:1/refused", done); }),
               Glib::Error);
}

TEST_F(HttpHelperTest, ACancelledRequestNeverCallsBack) {
  // The server holds the answer until the request has been cancelled.
  SoupServerMessage* held = nullptr;
  // Pausing keeps the message open after the handler returns, so the test decides when the answer
  // goes out.
  m_server.on("/slow", [&](SoupServerMessage* message, const Seen&) {
    held = message;
    soup_server_message_pause(message);
  });
  auto cancellable = Gio::Cancellable::create();
  bool called = false;
  HttpHelper::request_simple_async(
      "GET", m_server.base() + "/slow", [&](const auto&) { called = true; }, cancellable);
  ASSERT_TRUE(tests::iterate_until([&] { return held != nullptr; }));
  cancellable->cancel();
  LocalServer::reply(held, 200, "late");
  soup_server_message_unpause(held);
  // A request sent after it comes back; the cancelled one still has not.
  EXPECT_EQ(wait_for<std::string>([&](auto done) { HttpHelper::request_simple_async("GET", m_server.base(), done); }),
            "not here");
  tests::settle();
  // Time for the cancelled one to call back after all, which it must not.
  tests::iterate_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
}

TEST_F(HttpHelperTest, ModelListBodiesGiveTheirIds) {
  // Entries count only if they are objects with a string id. The one with only a name, the bare
  // "d" and the numeric id 7 are passed over, which leaves a and b.
  EXPECT_EQ(HttpHelper::parse_models(R"({"data":[{"id":"a"},{"id":"b","x":1},{"name":"c"},"d",{"id":7}]})"),
            (Texts{"a", "b"}));
  // A body without a data array, or no JSON at all, gives an empty list and no exception.
  EXPECT_TRUE(HttpHelper::parse_models(R"({"error":{"message":"no key"}})").empty());
  EXPECT_TRUE(HttpHelper::parse_models("not json").empty());
}

TEST_F(HttpHelperTest, DownloadReplacesTheFileOnlyOnACompleteSuccess) {
  const std::string payload(100000, 'x');
  m_server.on("/file", [&](SoupServerMessage* message, const Seen&) {
    LocalServer::reply(message, 200, payload, "application/octet-stream");
  });
  m_server.on("/gone", [](SoupServerMessage* message, const Seen&) {
    LocalServer::reply(message, 404, "missing page", "text/html");
  });
  // The header promises 100000 bytes but 7 follow, so the status is 200 and the transfer still
  // incomplete.
  RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nContent-Type: text/plain\r\n\r\npartial");
  const auto target = file_in_folder("data.bin");
  Glib::file_set_contents(target, "old");

  auto download = [&](const std::string& url) {
    return wait_for<bool>(
        [&](auto done) { HttpHelper::download_file_async(target, url, "https://ref.example/", done); });
  };
  EXPECT_FALSE(download(m_server.base() + "/gone"));
  EXPECT_EQ(Glib::file_get_contents(target), "old");
  EXPECT_FALSE(download(cut.url("/cut")));
  EXPECT_EQ(Glib::file_get_contents(target), "old");
  EXPECT_FALSE(download("http://127.0.0.1:1/refused"));
  EXPECT_EQ(Glib::file_get_contents(target), "old");
  // After three failures the target is the single entry, so no partial file stays beside it.
  EXPECT_EQ(folder_entries(), Texts{"data.bin"});

  EXPECT_TRUE(download(m_server.base() + "/file"));
  EXPECT_EQ(Glib::file_get_contents(target), payload);
  EXPECT_EQ(folder_entries(), Texts{"data.bin"});
  EXPECT_EQ(m_server.seen().back().headers.at("referer"), "https://ref.example/");

  // The copy through GIO keeps the same rule.
  auto copy = [&](const std::string& url, const std::string& to) {
    return wait_for<bool>([&](auto done) { HttpHelper::download_file_simple(url, to, done); });
  };
  const auto source = file_in_folder("source.txt");
  Glib::file_set_contents(source, "copied");
  EXPECT_TRUE(copy(Glib::filename_to_uri(source), target));
  EXPECT_EQ(Glib::file_get_contents(target), "copied");
  // GIO cannot open this scheme, and the failed copy leaves the target as the last good one made
  // it.
  EXPECT_FALSE(copy("nosuchscheme://x/y", target));
  EXPECT_EQ(Glib::file_get_contents(target), "copied");
  EXPECT_EQ(folder_entries(), (Texts{"data.bin", "source.txt"}));
}

TEST_F(HttpHelperTest, ProxyCredentialsTravelEscapedInTheProxyUrl) {
  auto network = orvandel::model::setting::NetworkSetting::create();
  network->set_proxy_using(true);
  network->set_proxy_type(0);
  network->set_proxy_host("127.0.0.1");
  network->set_proxy_port(static_cast<std::uint16_t>(m_server.port()));
  // User name and password hold characters that divide a URL. Unescaped, the "@", ":" and "/"
  // would end the user, password or host too early.
  network->set_proxy_username("us@r:x/y");
  network->set_proxy_password("p@ss:w/rd%");

  SoupSession* session = HttpHelper::make_session(network.get());
  GProxyResolver* resolver = nullptr;
  g_object_get(session, "proxy-resolver", &resolver, nullptr);
  ASSERT_NE(resolver, nullptr);
  gchar** proxies = g_proxy_resolver_lookup(resolver, "https://service.example/v1", nullptr, nullptr);
  ASSERT_TRUE(proxies && proxies[0]);
  // The flag makes GLib split user and password at the colon; parsing also undoes the percent
  // escapes, so the values compare with what was set.
  GUri* uri = g_uri_parse(proxies[0], G_URI_FLAGS_HAS_PASSWORD, nullptr);
  ASSERT_NE(uri, nullptr);
  EXPECT_STREQ(g_uri_get_scheme(uri), "http");
  EXPECT_STREQ(g_uri_get_host(uri), "127.0.0.1");
  EXPECT_EQ(g_uri_get_port(uri), static_cast<int>(m_server.port()));
  EXPECT_STREQ(g_uri_get_user(uri), "us@r:x/y");
  EXPECT_STREQ(g_uri_get_password(uri), "p@ss:w/rd%");
  g_uri_unref(uri);
  g_strfreev(proxies);
  g_object_unref(resolver);
  g_object_unref(session);

  // Without a password the credentials are left out; another type is SOCKS.
  network->set_proxy_password("");
  network->set_proxy_type(1);
  session = HttpHelper::make_session(network.get());
  g_object_get(session, "proxy-resolver", &resolver, nullptr);
  proxies = g_proxy_resolver_lookup(resolver, "https://service.example/v1", nullptr, nullptr);
  // The resolver names SOCKS by its version.
  EXPECT_EQ(std::string(proxies[0]), "socks5://127.0.0.1:" + std::to_string(m_server.port()) + "/");
  g_strfreev(proxies);
  g_object_unref(resolver);
  g_object_unref(session);

  // The settings source is what requests use: a request for another host reaches the proxy.
  network->set_proxy_type(0);
  HttpHelper::set_network_source([network] { return network; });
  m_server.on("/through", [](SoupServerMessage* message, const Seen&) { LocalServer::reply(message, 200, "proxied"); });
  // The .invalid names are reserved and never resolve, so the answer must have come through the
  // proxy, a part that LocalServer plays here.
  EXPECT_EQ(wait_for<std::string>(
                [&](auto done) { HttpHelper::request_simple_async("GET", "http://service.invalid/through", done); }),
            "proxied");
}

}  // namespace
}  // namespace orvandel::interface::helpers::http_helper_test
