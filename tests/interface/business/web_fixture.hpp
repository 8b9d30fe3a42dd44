#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libsoup/soup.h>

namespace orvandel::tests {

// An HTTP server on the loopback address, in this process, answering each path with a status and
// a body the test sets, and recording what it was asked.
class LocalWebServer {
public:
  struct Answer {
    unsigned status = 200;
    std::string body;
  };
  struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::string body;
    std::string content_type;
  };

  LocalWebServer();
  ~LocalWebServer();

  std::string base_url() const { return m_base; }
  void answer(const std::string& path, unsigned status, const std::string& body) { m_answers[path] = {status, body}; }
  const std::vector<Request>& requests() const { return m_requests; }
  std::size_t count(const std::string& path) const;

private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

  SoupServer* m_server = nullptr;
  std::string m_base;
  std::map<std::string, Answer> m_answers;
  std::vector<Request> m_requests;
};

inline LocalWebServer::LocalWebServer() {
  m_server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(m_server, nullptr, &LocalWebServer::handle, this, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    ADD_FAILURE() << "cannot listen: " << error->message;
    g_error_free(error);
    return;
  }
  GSList* uris = soup_server_get_uris(m_server);
  if (uris) {
    gchar* text = g_uri_to_string(static_cast<GUri*>(uris->data));
    m_base = text;
    g_free(text);
    if (!m_base.empty() && m_base.back() == '/') m_base.pop_back();
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

inline LocalWebServer::~LocalWebServer() {
  soup_server_disconnect(m_server);
  g_object_unref(m_server);
}

inline std::size_t LocalWebServer::count(const std::string& path) const {
  std::size_t n = 0;
  for (const auto& request : m_requests) n += request.path == path;
  return n;
}

inline void LocalWebServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                                   gpointer self) {
  auto* server = static_cast<LocalWebServer*>(self);
  Request request;
  request.method = soup_server_message_get_method(message);
  request.path = path;
  GUri* uri = soup_server_message_get_uri(message);
  request.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (data) request.body.assign(data, size);
  g_bytes_unref(bytes);
  const char* type = soup_message_headers_get_content_type(soup_server_message_get_request_headers(message), nullptr);
  request.content_type = type ? type : "";
  server->m_requests.push_back(request);
  auto it = server->m_answers.find(path);
  if (it == server->m_answers.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  soup_server_message_set_status(message, it->second.status, nullptr);
  soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, it->second.body.data(),
                                   it->second.body.size());
}

}  // namespace orvandel::tests
