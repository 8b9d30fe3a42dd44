/*
 * Serves HTTP or HTTPS on the loopback address and answers chat-completion requests in either of
 * two API flavours, as a script directs. One thread accepts connections and gives each a worker,
 * which reads a single request, records it, copies the script and answers with one body or a
 * stream of events. Workers and the test's own calls share the script, models, recorded requests
 * and the release and stopping flags under m_lock, while m_changed wakes workers that the script
 * holds. Set the script before calling release(), because setting one withdraws an earlier
 * release.
 */
#include "tests/support/fake_ai_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace orvandel::tests {

namespace {

// Fixed instead of read from the clock, so the same script and request give the same bytes on each
// run.
constexpr long long CREATED = 1700000000;

// Quotes text as a JSON string. Taking each byte as unsigned keeps those from 0x80 up out of the
// control branch, so UTF-8 sequences pass through unchanged.
std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The text of a member in a flat JSON body ("model": "x"), or "".
std::string member(const std::string& body, const std::string& name) {
  // The first quoted occurrence of the name counts, at whatever depth it stands in the body.
  const auto at = body.find("\"" + name + "\"");
  if (at == std::string::npos) return "";
  auto colon = body.find(':', at);
  if (colon == std::string::npos) return "";
  auto start = body.find_first_not_of(" ", colon + 1);
  if (start == std::string::npos) return "";
  // A bare value runs to the next comma or brace: {"stream": true} gives "true", which serve
  // compares as text.
  if (body[start] != '"') return body.substr(start, body.find_first_of(",}", start) - start);
  std::string value;
  for (auto i = start + 1; i < body.size() && body[i] != '"'; ++i) {
    // A backslash is dropped and the character after it kept, so an escaped quote does not end the
    // value.
    if (body[i] == '\\' && i + 1 < body.size()) ++i;
    value += body[i];
  }
  return value;
}

// A status outside the list still gets a reason, so 418 is sent as "HTTP/1.1 418 Status".
const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// A self-signed certificate for 127.0.0.1 that can stand as its own trust anchor.
SSL_CTX* make_tls_context(std::string& pem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Versions count from zero, so 2 means X.509 v3, which the extensions below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts an hour in the past, which tolerates a small clock difference, and ends a day
  // from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // The issuer is the certificate's own subject, so this has to follow the entry added to that
  // name.
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is passed as both issuer and subject, as it signs itself.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  // The address goes in as a subject alternative name because clients match an IP address there;
  // CA:TRUE and keyCertSign let the certificate act as its own issuer.
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"},
        std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // The signature covers the fields set above, so any change to the certificate must come before
  // it.
  X509_sign(cert, key, EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The data pointer refers to memory the BIO owns, so the text is copied before BIO_free.
  pem.assign(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(tls, cert);
  SSL_CTX_use_PrivateKey(tls, key);
  // The context holds its own references to the certificate and key, so these two can be dropped.
  X509_free(cert);
  EVP_PKEY_free(key);
  return tls;
}

}  // namespace

// One accepted connection, plain or TLS.
struct FakeAiServer::Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  // SSL_set_fd leaves the descriptor's ownership here, so SSL_free does not close it and close
  // must follow.
  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) close(fd);
  }
  long read(char* data, std::size_t size) {
    if (ssl) return SSL_read(ssl, data, static_cast<int>(size));
    return recv(fd, data, size, 0);
  }
  bool write(const char* data, std::size_t size) {
    // A write may take only part of the data, so the loop moves on by what was accepted until
    // nothing is left.
    while (size > 0) {
      const long written = ssl ? SSL_write(ssl, data, static_cast<int>(size)) : send(fd, data, size, MSG_NOSIGNAL);
      if (written < 0 && !ssl && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // Whether the client has closed its side (or sent anything, which it never does mid-answer).
  bool client_gone(int wait_ms) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // A timeout or a failed poll counts as a client still there; a wait of 0 merely looks and
    // returns.
    if (poll(&p, 1, wait_ms) <= 0) return false;
    return (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }
};

FakeAiServer::FakeAiServer(Flavour flavour, std::string key, bool tls)
    : m_flavour(flavour), m_key(std::move(key)), m_tls(tls) {
  if (m_tls) m_tls_context = make_tls_context(m_certificate);
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below for base_url().
  address.sin_port = 0;
  if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, 16) != 0)
    throw std::runtime_error(std::string("fake AI server cannot listen: ") + std::strerror(errno));
  socklen_t length = sizeof address;
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  if (pipe(m_wake) != 0) throw std::runtime_error("fake AI server cannot make its pipe");
  // Started last, because accept_loop uses the listener and the pipe at once and its workers need
  // the TLS context.
  m_acceptor = std::thread([this] { accept_loop(); });
}

FakeAiServer::~FakeAiServer() {
  {
    // The flag and the shutdowns share one hold of the lock, so a connection being accepted is
    // either listed and shut down here or dropped by accept_loop when it sees m_stopping. The
    // shutdown ends reads and writes that workers are blocked in.
    std::lock_guard guard(m_lock);
    m_stopping = true;
    for (const auto& connection : m_connections) shutdown(connection->fd, SHUT_RDWR);
  }
  m_changed.notify_all();
  // The byte makes the pipe readable, which ends the poll in accept_loop.
  if (write(m_wake[1], "x", 1) < 0) {
  }
  // The acceptor is joined before the workers are collected, since it is what adds to m_workers.
  m_acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard guard(m_lock);
    workers.swap(m_workers);
  }
  // Joined without the lock, because a finishing worker takes it to leave m_connections. A worker
  // asleep in a scripted delay is not woken, so this waits until that delay is over.
  for (auto& worker : workers) worker.join();
  close(m_listener);
  close(m_wake[0]);
  close(m_wake[1]);
  if (m_tls_context) SSL_CTX_free(static_cast<SSL_CTX*>(m_tls_context));
}

std::string FakeAiServer::base_url() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/v1";
}

void FakeAiServer::set_script(Script script) {
  std::lock_guard guard(m_lock);
  m_script = std::move(script);
  // Each script starts unreleased, so a release() given before it does not let its held answers
  // through.
  m_released = false;
}

void FakeAiServer::set_models(std::vector<std::string> models) {
  std::lock_guard guard(m_lock);
  m_models = std::move(models);
}

void FakeAiServer::release() {
  {
    std::lock_guard guard(m_lock);
    m_released = true;
  }
  m_changed.notify_all();
}

std::vector<FakeAiServer::Request> FakeAiServer::requests() const {
  std::lock_guard guard(m_lock);
  return m_requests;
}

void FakeAiServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // The pipe is looked at before the listener, so stopping wins over a client waiting to be
    // accepted. After an interrupted poll both revents are still zero and the loop goes round.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    std::lock_guard guard(m_lock);
    // Returning here drops the last reference to the connection, which closes its descriptor.
    if (m_stopping) return;
    // Listed before its worker starts, so the worker's removal at its end finds the entry.
    m_connections.push_back(connection);
    m_workers.emplace_back([this, connection] { serve(connection); });
  }
}

std::string FakeAiServer::event(const std::string& model, const std::string& content, bool last, bool reasoning) const {
  const bool ollama = m_flavour == Flavour::OLLAMA;
  std::string delta;
  // The closing chunk differs by flavour: an empty delta here, but for OLLAMA a role with the
  // content it was given, which stream() passes as "".
  if (last && !ollama) delta = "{}";
  else
    delta = std::string("{\"role\":\"assistant\",\"") + (reasoning ? "reasoning_content" : "content") +
            "\":" + json_text(content) + "}";
  return std::string("{\"id\":\"") + (ollama ? "chatcmpl-417" : "chatcmpl-fake1") +
         "\",\"object\":\"chat.completion.chunk\",\"created\":" + std::to_string(CREATED) +
         ",\"model\":" + json_text(model) + (ollama ? ",\"system_fingerprint\":\"fp_ollama\"" : "") +
         ",\"choices\":[{\"index\":0,\"delta\":" + delta + ",\"finish_reason\":" + (last ? "\"stop\"" : "null") + "}]}";
}

// Builds the whole stream in order: raw events as they stand, the reasoning, the deltas, the
// closing chunk and [DONE]. A blank line ends each event.
std::string FakeAiServer::stream(const std::string& model, const Script& script) const {
  const std::string end = script.crlf ? "\r\n" : "\n";
  std::string text;
  auto add = [&](const std::string& data) { text += "data: " + data + end + end; };
  for (const auto& raw : script.raw_events) add(raw);
  if (!script.reasoning.empty()) add(event(model, script.reasoning, false, true));
  for (const auto& delta : script.deltas) {
    // A line that starts with a colon is a comment in an event stream, which a client should skip.
    if (script.keep_alive) text += ": keep-alive" + end + end;
    add(event(model, delta, false));
  }
  add(event(model, "", true));
  add("[DONE]");
  return text;
}

// The answer to a request that did not ask for a stream. The usage figures are constants, not
// counted from the content.
std::string FakeAiServer::answer_object(const std::string& model, const std::string& content) const {
  return std::string("{\"id\":\"chatcmpl-fake2\",\"object\":\"chat.completion\",\"created\":") +
         std::to_string(CREATED) + ",\"model\":" + json_text(model) +
         ",\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":" + json_text(content) +
         "},\"finish_reason\":\"stop\"}],\"usage\":{\"prompt_tokens\":9,\"completion_tokens\":12,\"total_tokens\":21}}";
}

// OLLAMA puts the message directly under "error"; the other shape nests it in an object with type,
// param and code.
std::string FakeAiServer::error_body(const std::string& message) const {
  if (m_flavour == Flavour::OLLAMA) return "{\"error\":" + json_text(message) + "}";
  return "{\"error\":{\"message\":" + json_text(message) +
         ",\"type\":\"invalid_request_error\",\"param\":null,\"code\":null}}";
}

// Holds a worker until release(), and returns false when the server stops or the client goes.
// Stopping wins if both flags are set.
bool FakeAiServer::wait_released(Connection& connection) {
  ++m_holding;
  bool released = false;
  for (;;) {
    {
      std::unique_lock guard(m_lock);
      if (m_released || m_stopping) {
        released = m_released && !m_stopping;
        break;
      }
      // A client's departure does not signal m_changed, so the wait lasts at most 20 ms before the
      // socket is checked, outside the lock.
      m_changed.wait_for(guard, std::chrono::milliseconds(20));
      if (m_released || m_stopping) {
        released = m_released && !m_stopping;
        break;
      }
    }
    if (connection.client_gone(0)) break;
  }
  --m_holding;
  return released;
}

// The request: headers, an interim answer to "Expect: 100-continue", the body; none when the client
// went before it was whole.
std::optional<FakeAiServer::Request> FakeAiServer::read_request(Connection& connection) {
  std::string data;
  char buffer[16384];
  std::size_t header_end = std::string::npos;
  // The headers may arrive over several reads, and the last of these may already hold part of the
  // body.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    const long got = connection.read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  Request request;
  std::istringstream head(data.substr(0, header_end));
  std::string line;
  std::getline(head, line);
  std::istringstream first(line);
  first >> request.method >> request.path;
  std::size_t length = 0;
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Names are stored in lower case, so lookups such as "authorization" work however the client
    // spelled them.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
    if (name == "content-length") length = std::stoul(value);
    request.headers[name] = value;
  }
  request.body = data.substr(header_end + 4);
  // The interim answer is sent only while some of the body is outstanding; a client that sent it
  // along with the headers gets none.
  if (request.headers.count("expect") && request.body.size() < length &&
      !connection.write("HTTP/1.1 100 Continue\r\n\r\n"))
    return std::nullopt;
  // Without a Content-Length the length stays 0, and the body is just what arrived with the
  // headers.
  while (request.body.size() < length) {
    const long got = connection.read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return request;
}

// Writes the answer's events as the script says: in bursts, in writes of a size, held after some.
// False when the client went.
bool FakeAiServer::stream_events(Connection& connection, const std::string& model, const Script& script) {
  // Events are cut from the whole stream, so that a write may end anywhere inside one.
  const std::string end = script.crlf ? "\r\n" : "\n";
  std::vector<std::string> events;
  {
    // Each piece keeps its blank line, so the pieces joined give the stream again. A keep-alive
    // comment becomes a piece of its own.
    const std::string whole = stream(model, script);
    const std::string separator = end + end;
    std::size_t start = 0;
    for (std::size_t at; (at = whole.find(separator, start)) != std::string::npos; start = at + separator.size())
      events.push_back(whole.substr(start, at + separator.size() - start));
  }
  auto next_burst = std::chrono::steady_clock::now();
  std::string pending;
  int sent = 0;
  // Sends pending bytes in writes of write_size. With a size of 10 and 25 bytes pending,
  // flush(false) sends 10 and 10 and leaves 5 to join the next event, while flush(true) sends
  // those 5 too. A size of 0 sends everything in one write.
  auto flush = [&](bool all) {
    while (!pending.empty() && (all || (script.write_size && pending.size() >= script.write_size))) {
      const std::size_t size = script.write_size ? std::min(script.write_size, pending.size()) : pending.size();
      if (!connection.write(pending.data(), size)) return false;
      pending.erase(0, size);
    }
    return true;
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Checked before a piece is added, so the client has exactly hold_after data events when the
    // wait begins. One delta alone makes three events (delta, closing chunk, [DONE]), so a value
    // of 3 would never hold.
    if (script.hold_after > 0 && sent == script.hold_after) {
      if (!flush(true) || !wait_released(connection)) return false;
    }
    pending += events[i];
    // Only data events count towards holds and bursts; keep-alive comments do not.
    if (events[i].find("data: ") != std::string::npos) ++sent, ++m_events_sent;
    if (!script.write_size && !flush(true)) return false;
    if (script.write_size && !flush(false)) return false;
    if (script.burst > 0 && sent % script.burst == 0) {
      if (!flush(true)) return false;
      // Deadlines step from the start time, not from the end of the last write, so slow writes do
      // not add up: the third pause ends three intervals after the start, or at once if that has
      // passed.
      next_burst += script.burst_interval;
      std::this_thread::sleep_until(next_burst);
    }
  }
  return flush(true);
}

void FakeAiServer::serve(std::shared_ptr<Connection> connection) {
  // The connection closes when its answer ends: a streamed answer ends with it.
  struct Forget {
    FakeAiServer* server;
    Connection* connection;
    // Runs on each return from serve, before the worker's own references go. The descriptor is
    // thus still open while listed, and the destructor cannot shut down a number that has been
    // reused.
    ~Forget() {
      std::lock_guard guard(server->m_lock);
      std::erase_if(server->m_connections, [this](const auto& c) { return c.get() == connection; });
    }
  } forget{this, connection.get()};
  if (m_tls) {
    connection->ssl = SSL_new(static_cast<SSL_CTX*>(m_tls_context));
    SSL_set_fd(connection->ssl, connection->fd);
    if (SSL_accept(connection->ssl) <= 0) return;  // a client that refused the certificate
  }
  auto read = read_request(*connection);
  if (!read) return;
  Request request = std::move(*read);
  Script script;
  std::vector<std::string> models;
  {
    // Copies are taken under the lock, so a later set_script or set_models does not alter this
    // answer. The request is recorded before any check, so refused ones appear in requests() too.
    std::lock_guard guard(m_lock);
    m_requests.push_back(request);
    script = m_script;
    models = m_models;
  }

  auto respond = [&](int status, const std::string& type, const std::string& body) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\nContent-Type: " + type +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Error answers count as completed as well, once they are fully written.
    if (connection->write(text)) ++m_completed;
  };

  const std::string prefix = "/v1/";
  // "/v1/models" becomes "models"; a path outside the prefix becomes "" and ends in the 404 below.
  const std::string endpoint = request.path.compare(0, prefix.size(), prefix) == 0 ? request.path.substr(4) : "";
  // Checked before the endpoint, so a wrong key gets 401 even on an unknown path. The OLLAMA
  // flavour ignores the key.
  if (!m_key.empty() && m_flavour == Flavour::OPENAI) {
    auto found = request.headers.find("authorization");
    const std::string sent = found == request.headers.end() ? "" : found->second;
    if (sent != "Bearer " + m_key) {
      const std::string given = sent.compare(0, 7, "Bearer ") == 0 ? sent.substr(7) : sent;
      respond(401, "application/json", error_body("Incorrect API key provided: " + given + "."));
      return;
    }
  }
  // Answered ahead of the script's hold, delay and status, which therefore affect only the
  // completion endpoints.
  if (request.method == "GET" && endpoint == "models") {
    std::string body = "{\"object\":\"list\",\"data\":[";
    for (std::size_t i = 0; i < models.size(); ++i)
      body += std::string(i ? "," : "") + "{\"id\":" + json_text(models[i]) + ",\"object\":\"model\"}";
    respond(200, "application/json", body + "]}");
    return;
  }
  if (request.method != "POST" || (endpoint != "chat/completions" && endpoint != "completions")) {
    respond(404, "application/json", error_body("Unknown endpoint " + request.path));
    return;
  }
  // A hold_after of 0 holds before even the status line, a positive one inside stream_events, and
  // a negative one nowhere.
  if (script.hold_after == 0 && !wait_released(*connection)) {
    ++m_abandoned;
    return;
  }
  // The delay starts after any such release, so the two add up.
  if (script.first_byte_delay.count() > 0) std::this_thread::sleep_for(script.first_byte_delay);
  if (script.status != 200) {
    respond(script.status, "application/json", error_body(script.error_message));
    return;
  }
  const std::string model = member(request.body, "model");
  std::string echo;
  if (script.echo_headers) {
    // The echo is an event of its own that lists the request's headers, with names in lower case.
    echo = "data: You sent:";
    for (const auto& [name, value] : request.headers) echo += " " + name + ": " + value + ";";
    echo += "\n\n";
  }
  // With the echo, an unstreamed answer is also sent as events: the headers first, then the whole
  // object in one event, with no [DONE].
  if (script.echo_headers && member(request.body, "stream") != "true") {
    std::string all;
    for (const auto& delta : script.deltas) all += delta;
    respond(200, "text/event-stream", echo + "data: " + answer_object(model, all) + "\n\n");
    return;
  }
  if (member(request.body, "stream") != "true") {
    std::string all;
    for (const auto& delta : script.deltas) all += delta;
    respond(200, "application/json", answer_object(model, all));
    return;
  }

  // No Content-Length is given, so the close marks the end. The echo goes out with the headers and
  // so counts neither towards hold_after nor in m_events_sent.
  if (!connection->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                         "Connection: close\r\n\r\n" +
                         echo)) {
    ++m_abandoned;
    return;
  }
  if (!stream_events(*connection, model, script)) {
    ++m_abandoned;
    return;
  }
  ++m_completed;
  // Sends the TLS closing alert, by which a client can tell a finished stream from one cut short.
  if (connection->ssl) SSL_shutdown(connection->ssl);
}

}  // namespace orvandel::tests
