/*
 * Runs RequestStream against local servers and checks what reaches the caller: events, the final
 * result, and no keys. A typical test scripts the fake service, starts a transfer through
 * Exchange, iterates the main loop until the result callback has run, and then compares events,
 * error and what the server recorded. Error answers carry the HTTP status, while transport
 * failures come as user errors. Model lists are checked for the same key, proxy and address rules,
 * with a recording proxy that is installed through HttpHelper for the length of one test.
 */
#include "interface/assistant/request_stream.hpp"

#include <chrono>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gio/gio.h>
#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "interface/exceptions/user_error.hpp"
#include "interface/helpers/http_helper.hpp"
#include "interface/setting/language_provider.hpp"
#include "marnel/setting/network_setting.hpp"
#include "tests/support/fake_ai_server.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace orvandel::interface::assistant::request_stream_test {
namespace {

using tests::FakeAiServer;

// One request and what came of it.
class Exchange {
public:
  // Both callbacks capture `this`, so the object must stay in place until the result has come.
  // Events are stored under the lock, since they may be handed over on another thread; m_result
  // has none, so its callback has to run on the thread that iterates the main loop.
  explicit Exchange(StreamRequest request) {
    m_stream = RequestStream::start(
        std::move(request),
        [this](const std::string& event) {
          std::lock_guard guard(m_lock);
          m_events.push_back(event);
        },
        [this](const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) { m_result = result; });
  }
  // Waits for the end; the failure, or none.
  std::optional<Glib::Error> finish(std::chrono::seconds limit = std::chrono::seconds(10)) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout the test is already marked failed, and the null result must not be touched.
    EXPECT_TRUE(tests::iterate_until([this] { return m_result != nullptr; }, limit));
    if (!m_result) return std::nullopt;
    try {
      m_result->get();
    } catch (const Glib::Error& error) {
      return error;
    }
    return std::nullopt;
  }
  std::vector<std::string> events() {
    std::lock_guard guard(m_lock);
    return m_events;
  }
  RequestStream& stream() { return *m_stream; }

private:
  std::shared_ptr<RequestStream> m_stream;
  std::mutex m_lock;
  std::vector<std::string> m_events;
  std::shared_ptr<vossa::foundation::AsyncResult<void>> m_result;
};

// An empty key leaves the Authorization header out altogether. The default timeout equals the
// default limit of Exchange::finish, so a test of the timeout has to pass a shorter one.
StreamRequest chat(const FakeAiServer& server, const std::string& key, bool stream, int timeout = 10) {
  StreamRequest request;
  request.url = server.base_url() + "/chat/completions";
  request.headers = {"Accept: application/json", "Content-Type: application/json"};
  if (!key.empty()) request.headers.push_back("Authorization: Bearer " + key);
  request.body = std::string(R"J({"model":"m1","stream":)J") + (stream ? "true" : "false") + R"J(,"messages":[]})J";
  request.timeout_seconds = timeout;
  return request;
}

TEST(RequestStream, StreamedAnswerArrivesEventByEventWhereverTheWritesEnd) {
  FakeAiServer server(FakeAiServer::Flavour::OPENAI, "sk-test-4711");
  FakeAiServer::Script script;
  // "data: 1" and the line breaks end up inside JSON strings and must not be taken for stream
  // syntax. Writes of 7 bytes cut through lines and field names, with CR LF and keep-alives mixed
  // in.
  script.deltas = {"SELECT ", "data: 1", ";\n\n"};
  script.reasoning = "thinking first";
  script.crlf = true;
  script.keep_alive = true;
  script.write_size = 7;
  server.set_script(script);
  Exchange exchange(chat(server, "sk-test-4711", true));
  EXPECT_FALSE(exchange.finish().has_value());
  const std::vector<std::string> expected{server.event("m1", "thinking first", false, true),
                                          server.event("m1", "SELECT ", false), server.event("m1", "data: 1", false),
                                          server.event("m1", ";\n\n", false), server.event("m1", "", true)};
  EXPECT_EQ(exchange.events(), expected);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/v1/chat/completions");
  EXPECT_EQ(requests[0].body, R"J({"model":"m1","stream":true,"messages":[]})J");
  EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer sk-test-4711");
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
}

TEST(RequestStream, LocalServiceNeedsNoKeyAndAnAnswerInOneObjectArrivesWhole) {
  FakeAiServer server(FakeAiServer::Flavour::OLLAMA);
  FakeAiServer::Script script;
  script.deltas = {"Hello", " there"};
  server.set_script(script);
  Exchange streamed(chat(server, "", true));
  EXPECT_FALSE(streamed.finish().has_value());
  EXPECT_EQ(streamed.events().size(), 3u);
  EXPECT_EQ(streamed.events()[2], server.event("m1", "", true));
  EXPECT_EQ(server.requests()[0].headers.count("authorization"), 0u);

  Exchange whole(chat(server, "", false));
  EXPECT_FALSE(whole.finish().has_value());
  ASSERT_EQ(whole.events().size(), 1u);
  EXPECT_NE(whole.events()[0].find(R"J("message":{"role":"assistant","content":"Hello there"})J"), std::string::npos);
}

TEST(RequestStream, ErrorAnswersFailWithTheServicesMessageAndHandNothingOn) {
  struct Case {
    FakeAiServer::Flavour flavour;
    std::string server_key, sent_key;
    int status;
    std::string message;
  };
  // The first case gets its 401 from the server's own key check, the others from the scripted
  // status. The expected 401 text shows *** in place of the key that was sent.
  const std::vector<Case> cases{
      {FakeAiServer::Flavour::OPENAI, "sk-right", "sk-wrong-0815", 401,
       "The AI service answered 401: Incorrect API key provided: ***."},
      {FakeAiServer::Flavour::OPENAI, "", "", 500,
       "The AI service answered 500: The server had an error while processing your request."},
      {FakeAiServer::Flavour::OLLAMA, "", "", 404, "The AI service answered 404: model \"m1\" not found"},
  };
  for (const auto& c : cases) {
    FakeAiServer server(c.flavour, c.server_key);
    FakeAiServer::Script script;
    if (c.server_key.empty()) {
      script.status = c.status;
      script.error_message = c.status == 404 ? "model \"m1\" not found" : script.error_message;
    }
    server.set_script(script);
    Exchange exchange(chat(server, c.sent_key, true));
    auto error = exchange.finish();
    ASSERT_TRUE(error.has_value()) << c.status;
    // The HTTP domain carries the status as its code, which tells an answer of the service from a
    // failed transport, reported as UserError::CURL in other tests here.
    EXPECT_EQ(error->domain(), g_quark_from_static_string("HTTP"));
    EXPECT_EQ(error->code(), c.status);
    EXPECT_EQ(error->what(), c.message);
    EXPECT_TRUE(exchange.events().empty());
  }
}

TEST(RequestStream, StalledServiceEndsAtItsTimeout) {
  FakeAiServer server;
  FakeAiServer::Script script;
  // The service sends one event and then goes silent, so the one-second timeout has to end a
  // transfer that has already begun. The event received before it stays with the caller.
  script.hold_after = 1;
  server.set_script(script);
  const auto start = std::chrono::steady_clock::now();
  Exchange exchange(chat(server, "", true, 1));
  auto error = exchange.finish();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->domain(), exceptions::user_error_quark());
  EXPECT_EQ(error->code(), static_cast<int>(exceptions::UserError::CURL));
  EXPECT_STREQ(error->what(), "The AI service did not answer within 1 seconds.");
  EXPECT_EQ(exchange.events().size(), 1u);
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(4));
}

TEST(RequestStream, CancelStopsTheTransferAtOnce) {
  FakeAiServer server;
  FakeAiServer::Script script;
  script.hold_after = 2;
  server.set_script(script);
  Exchange exchange(chat(server, "", true, 60));
  // Cancelling waits until both events are here and the service is holding, so it meets an open,
  // idle transfer. The timeout of 60 seconds cannot be what ends it.
  ASSERT_TRUE(tests::iterate_until([&] { return exchange.events().size() == 2 && server.holding(); }));
  const auto start = std::chrono::steady_clock::now();
  exchange.stream().cancel();
  auto error = exchange.finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->matches(G_IO_ERROR, G_IO_ERROR_CANCELLED));
  EXPECT_TRUE(tests::iterate_until([&] { return server.abandoned() == 1; }));
  EXPECT_EQ(server.completed(), 0);
}

TEST(RequestStream, PlainHttpGoesOnlyToThisComputer) {
  for (const char* url : {"https://api.example.com/v1/chat/completions", "http://localhost:11434/v1/models",
                          "http://127.0.0.1:8080/v1", "http://127.8.9.10/v1", "http://[::1]:11434/v1"})
    EXPECT_TRUE(RequestStream::is_allowed_url(url)) << url;
  // A private network address is still another computer, and a loopback address does not excuse
  // another scheme. "localhost:11434" has no http in front and is turned down as well.
  for (const char* url : {"http://api.example.com/v1", "http://192.168.1.20:11434/v1", "ftp://127.0.0.1/x",
                          "file:///etc/passwd", "localhost:11434", ""})
    EXPECT_FALSE(RequestStream::is_allowed_url(url)) << url;

  StreamRequest request;
  request.url = "http://192.0.2.1/v1/chat/completions";
  request.headers = {"Authorization: Bearer sk-never-sent"};
  Exchange exchange(request);
  const auto start = std::chrono::steady_clock::now();
  auto error = exchange.finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), static_cast<int>(exceptions::UserError::CURL));
}

TEST(RequestStream, CertificatesAreVerifiedAgainstTheSystemOrTheGivenFile) {
  FakeAiServer server(FakeAiServer::Flavour::OPENAI, "", true);
  Exchange refused(chat(server, "", true));
  auto error = refused.finish();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), static_cast<int>(exceptions::UserError::CURL));
  EXPECT_TRUE(refused.events().empty());

  tests::ScratchFolder folder;
  folder.write("service.pem", server.certificate());
  auto request = chat(server, "", true);
  // The server and the rest of the request are the same as above; ca_file alone makes the
  // difference. The folder has to outlive the transfer that reads the file.
  request.ca_file = folder.file("service.pem");
  Exchange trusted(request);
  EXPECT_FALSE(trusted.finish().has_value());
  EXPECT_EQ(trusted.events().size(), 4u);
}

// An HTTP proxy on the loopback address that keeps what each client sent before its blank line and
// refuses to go on.
class RecordingProxy {
public:
  RecordingProxy() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one, and getsockname reads it back.
    // Listening starts before the thread does, so a client that connects early waits in the queue.
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    listen(m_listener, 4);
    m_thread = std::thread([this] { run(); });
  }
  ~RecordingProxy() {
    // The thread uses the listener until it sees the flag, so the socket is closed after the join.
    // That takes up to about 50 ms when idle, longer while a client is being read.
    m_stop = true;
    m_thread.join();
    close(m_listener);
  }
  unsigned port() const { return m_port; }
  std::vector<std::string> heads() {
    std::lock_guard guard(m_lock);
    return m_heads;
  }

private:
  void run() {
    while (!m_stop) {
      pollfd p{m_listener, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept(m_listener, nullptr, nullptr);
      if (client < 0) continue;
      std::string head;
      char buffer[4096];
      // A head can come in several reads, so the text gathered so far is searched again after
      // each. A client that stays silent for 2 seconds or hangs up ends the loop, and what it sent
      // is kept.
      while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        if (poll(&c, 1, 2000) <= 0) break;
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      {
        // Recorded before the refusal goes out, so a caller that has seen its request fail finds
        // the head in heads().
        std::lock_guard guard(m_lock);
        m_heads.push_back(head);
      }
      static const std::string refusal = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
      // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would otherwise
      // end the test process.
      send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
      close(client);
    }
  }

  int m_listener = -1;
  unsigned m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<std::string> m_heads;
};

std::vector<std::string> models_of(const setting::LanguageProvider& provider) {
  // Unset until the callback has run, which tells "no answer yet" from an empty list. A refused
  // request is expected as an empty list too, not as an exception out of get().
  std::optional<std::vector<std::string>> ids;
  RequestStream::models_async(provider, [&](const auto& result) { ids = result->get(); });
  EXPECT_TRUE(tests::iterate_until([&] { return ids.has_value(); }));
  return ids.value_or(std::vector<std::string>{});
}

// The model list is asked the way questions are: with the key, over https or to this computer only.
TEST(RequestStream, ModelListsTakeTheTransportOfQuestions) {
  FakeAiServer server(FakeAiServer::Flavour::OPENAI, "sk-list-4711");
  auto provider = setting::LanguageProvider::create();
  provider->set_api_url(server.base_url());
  provider->set_api_key("sk-list-4711");
  EXPECT_EQ(models_of(*provider), (std::vector<std::string>{"fake-model-1", "fake-model-2"}));
  const auto asked = server.requests().back();
  EXPECT_EQ(asked.method, "GET");
  EXPECT_EQ(asked.path, "/v1/models");
  EXPECT_EQ(asked.headers.at("authorization"), "Bearer sk-list-4711");

  provider->set_api_key("sk-wrong");
  EXPECT_TRUE(models_of(*provider).empty());
  provider->set_api_key("");
  EXPECT_TRUE(models_of(*provider).empty());
  EXPECT_EQ(server.requests().back().headers.count("authorization"), 0u);

  // Plain http to another computer is refused before anything is sent.
  provider->set_api_url("http://192.0.2.1/v1");
  provider->set_api_key("sk-never-sent");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(models_of(*provider).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  // A cancelled list ends its transfer and calls nothing.
  provider->set_api_url(server.base_url());
  provider->set_api_key("sk-list-4711");
  auto cancellable = Gio::Cancellable::create();
  bool called = false;
  RequestStream::models_async(
      *provider, [&](const auto&) { called = true; }, cancellable);
  // Comes before the main loop is iterated again, so an answer that is already queued must be
  // dropped as well.
  cancellable->cancel();
  tests::settle();
  // Time for a late answer to call back, which it must not.
  tests::iterate_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(called);
}

// The proxy of the network settings carries https requests, questions and model lists alike, and
// never sees the key; a service on this computer is reached directly.
TEST(RequestStream, TheProxySettingIsHonouredExceptOnThisComputer) {
  RecordingProxy proxy;
  auto network = orvandel::model::setting::NetworkSetting::create();
  network->set_proxy_using(true);
  network->set_proxy_type(0);
  network->set_proxy_host("127.0.0.1");
  network->set_proxy_port(static_cast<std::uint16_t>(proxy.port()));
  network->set_proxy_username("me");
  network->set_proxy_password("pr0xy-s3cret");
  // The source belongs to the process, not to this test, so it is reset at the end; left in place,
  // later requests would go to a proxy that is gone. The lambda holds its own reference to the
  // settings.
  helpers::HttpHelper::set_network_source([network] { return network; });

  auto provider = setting::LanguageProvider::create();
  // Names under .invalid do not resolve, so the request can get out only if the proxy is handed
  // the name.
  provider->set_api_url("https://ai.example.invalid/v1");
  provider->set_api_key("sk-behind-proxy");
  EXPECT_TRUE(models_of(*provider).empty());
  StreamRequest request;
  request.url = "https://ai.example.invalid/v1/chat/completions";
  request.headers = {"Authorization: Bearer sk-behind-proxy"};
  Exchange exchange(request);
  auto error = exchange.finish();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(std::string(error->what()).find("pr0xy-s3cret"), std::string::npos) << error->what();
  const auto heads = proxy.heads();
  ASSERT_EQ(heads.size(), 2u);
  for (const auto& head : heads) {
    // rfind from position 0 tests for a prefix. The proxy sees the host and its own credentials;
    // the key would follow inside the TLS tunnel, which the 502 keeps from opening.
    EXPECT_EQ(head.rfind("CONNECT ai.example.invalid:443 ", 0), 0u) << head;
    EXPECT_NE(head.find("Proxy-Authorization: Basic"), std::string::npos) << head;
    EXPECT_EQ(head.find("sk-behind-proxy"), std::string::npos) << head;
  }

  FakeAiServer local(FakeAiServer::Flavour::OLLAMA);
  provider->set_api_url(local.base_url());
  EXPECT_EQ(models_of(*provider).size(), 2u);
  // Still the two heads from before: the local request went past the proxy.
  EXPECT_EQ(proxy.heads().size(), 2u);
  helpers::HttpHelper::set_network_source({});
}

// A service (or a proxy before it) that echoes the request hands on no key.
TEST(RequestStream, AnEchoOfTheRequestIsMaskedBeforeItIsHandedOn) {
  FakeAiServer server(FakeAiServer::Flavour::OPENAI, "sk-echo-4711");
  FakeAiServer::Script script;
  script.echo_headers = true;
  server.set_script(script);
  Exchange exchange(chat(server, "sk-echo-4711", true));
  EXPECT_FALSE(exchange.finish().has_value());
  const auto events = exchange.events();
  ASSERT_FALSE(events.empty());
  // The echoed header comes back inside the event text, with *** where the key stood; the rest of
  // the header stays readable.
  EXPECT_NE(events.front().find("authorization: Bearer ***;"), std::string::npos) << events.front();
  for (const auto& event : events) EXPECT_EQ(event.find("sk-echo-4711"), std::string::npos) << event;
}

TEST(RequestStream, ErrorMessageOfEachBodyForm) {
  // The message is taken from error.message, or from error itself when that is a string; other
  // text is trimmed and used as it is. Long text is cut to 300 characters plus "...", so 400
  // become 303.
  EXPECT_EQ(RequestStream::error_message(R"J({"error":{"message":"Rate limit","type":"x"}})J"), "Rate limit");
  EXPECT_EQ(RequestStream::error_message(R"J({"error":"model not found"})J"), "model not found");
  EXPECT_EQ(RequestStream::error_message("  Bad Gateway\n"), "Bad Gateway");
  EXPECT_EQ(RequestStream::error_message(std::string(400, 'x')), std::string(300, 'x') + "...");
}

}  // namespace
}  // namespace orvandel::interface::assistant::request_stream_test
