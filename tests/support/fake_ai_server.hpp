#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvandel::tests {

// An AI chat service on the loopback address, for tests and benchmarks. It answers on threads of
// its own, under "<base_url>/chat/completions", "/completions" and "/models", in one of two ways:
// the OpenAI form (events of "data: " lines, a bearer key checked when one is set, errors as
// {"error":{"message":...}}) or the form of a local Ollama service (no key, errors as
// {"error":"..."}). A request with "stream": true gets the answer as events, ending with
// "data: [DONE]"; one without gets one JSON object. Optionally over TLS, with a certificate of its
// own for 127.0.0.1.
class FakeAiServer {
public:
  enum class Flavour { OPENAI, OLLAMA };

  // How the next answers are given.
  struct Script {
    // Other than 200: the flavour's error body with `error_message`; with a bearer key set, a
    // request without that key gets 401 and "Incorrect API key provided: <the key it sent>".
    int status = 200;
    std::string error_message = "The server had an error while processing your request.";
    // The answer's pieces, one event each; a piece of reasoning goes first when set.
    std::vector<std::string> deltas{"Hello", " from", " the service."};
    std::string reasoning;
    // Events end their lines with CR LF instead of LF; comments go between events.
    bool crlf = false;
    bool keep_alive = false;
    // The stream goes out in writes of this many bytes (0: one write per event).
    std::size_t write_size = 0;
    // Events are sent in bursts of this many, one burst per interval (0: all at once).
    int burst = 0;
    std::chrono::microseconds burst_interval{0};
    // Waits this long before the first byte of the answer.
    std::chrono::milliseconds first_byte_delay{0};
    // The answer begins with one event that is no JSON and repeats the request's headers, as a
    // broken proxy in front of a service may (an answer asked for whole comes as events then).
    bool echo_headers = false;
    // Events sent as they are, before the answer's own.
    std::vector<std::string> raw_events;
    // After this many events (and before the status line when 0) the answer waits for release(),
    // for the client to go, or for the server to stop; -1: never.
    int hold_after = -1;
  };

  // What the service was asked.
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  explicit FakeAiServer(Flavour flavour = Flavour::OPENAI, std::string key = {}, bool tls = false);
  ~FakeAiServer();
  FakeAiServer(const FakeAiServer&) = delete;
  FakeAiServer& operator=(const FakeAiServer&) = delete;

  // "http://127.0.0.1:<port>/v1" ("https://..." with TLS).
  std::string base_url() const;
  unsigned port() const { return m_port; }
  // The certificate of a TLS server, PEM.
  const std::string& certificate() const { return m_certificate; }

  void set_script(Script script);
  void set_models(std::vector<std::string> models);
  // Lets a held answer go on.
  void release();

  std::vector<Request> requests() const;
  // Events sent so far, over all answers.
  int events_sent() const { return m_events_sent; }
  // Answers whose client went before they ended.
  int abandoned() const { return m_abandoned; }
  // Answers written to their end.
  int completed() const { return m_completed; }
  // Whether an answer is held now.
  bool holding() const { return m_holding > 0; }

  // The body of one streamed event as the flavour writes it.
  std::string event(const std::string& model, const std::string& content, bool last, bool reasoning = false) const;
  // The whole stream a request for `model` gets under `script`.
  std::string stream(const std::string& model, const Script& script) const;

private:
  struct Connection;
  void accept_loop();
  void serve(std::shared_ptr<Connection> connection);
  std::optional<Request> read_request(Connection& connection);
  bool stream_events(Connection& connection, const std::string& model, const Script& script);
  bool wait_released(Connection& connection);
  std::string answer_object(const std::string& model, const std::string& content) const;
  std::string error_body(const std::string& message) const;

  Flavour m_flavour;
  std::string m_key;
  bool m_tls;
  void* m_tls_context = nullptr;
  std::string m_certificate;
  int m_listener = -1;
  int m_wake[2] = {-1, -1};
  unsigned m_port = 0;
  std::thread m_acceptor;

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_stopping = false;
  bool m_released = false;
  Script m_script;
  std::vector<std::string> m_models{"fake-model-1", "fake-model-2"};
  std::vector<Request> m_requests;
  std::vector<std::thread> m_workers;
  std::vector<std::shared_ptr<Connection>> m_connections;
  std::atomic<int> m_events_sent{0};
  std::atomic<int> m_abandoned{0};
  std::atomic<int> m_completed{0};
  std::atomic<int> m_holding{0};
};

}  // namespace orvandel::tests
