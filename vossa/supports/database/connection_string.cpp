/*
 * Builds the "NAME=value;" text that a provider opens with. Both forms start from the same shared
 * members and then add their own login names; the MySQL form goes on with SSL files and time-outs.
 * Profile values pass through brace quoting on the way in, except the time-outs, which are let in
 * only as plain digits.
 */
#include "vossa/supports/database/connection_string.hpp"

#include <glib.h>

#include "marnel/setting/server.hpp"

namespace orvandel::vossa::supports::database {

namespace {

// Doubling each closing brace lets a reader tell it from the one that ends the value: "a}b"
// becomes "{a}}b}".
std::string in_braces(std::string_view value) {
  std::string text = "{";
  for (char c : value) {
    text += c;
    if (c == '}') text += '}';
  }
  text += '}';
  return text;
}

void member(std::string& text, const char* name, std::string_view value) {
  text += name;
  text += '=';
  text += ConnectionString::quote_value(value);
  text += ';';
}

// The members both forms begin with.
void common_members(std::string& text, const model::setting::Server& server) {
  // The driver name is put in braces even when it holds no special character; the members after it
  // get them only when needed.
  text += "DRIVER=" + in_braces(server.get_driver()) + ";";
  member(text, "SERVER", server.get_host());
  member(text, "DATABASE", server.get_initial());
  member(text, "PORT", std::to_string(server.get_port()));
}

}  // namespace

std::string ConnectionString::quote_value(std::string_view value) {
  // An empty value has nothing to quote and comes back empty, so its member reads "NAME=;".
  if (value.find_first_of(";={}") == std::string_view::npos) return std::string(value);
  return in_braces(value);
}

std::string ConnectionString::build_mysql(const model::setting::Server& server) {
  std::string text;
  common_members(text, server);
  member(text, "USER", server.get_username());
  member(text, "PASSWORD", server.get_password());
  text += "CHARSET=utf8mb4;";
  if (server.get_ssl_using()) {
    member(text, "SSLCA", server.get_ssl_ca_file());
    member(text, "SSLCERT", server.get_ssl_cert_file());
    member(text, "SSLKEY", server.get_ssl_key_file());
    member(text, "SSLCIPHER", server.get_ssl_password());
    text += "SSLVERIFY=1;";
  }
  text += timeout_members(server.get_options());
  text += "INTERACTIVE=1;";
  return text;
}

// Names match in any case and come out in upper case: "connect_timeout=5, read_timeout=x" gives
// "CONNECT_TIMEOUT=5;". A name given twice is written twice, in the order found.
std::string ConnectionString::timeout_members(std::string_view options) {
  std::string members;
  std::size_t start = 0;
  while (start < options.size()) {
    std::size_t end = options.find_first_of(",; \t", start);
    if (end == std::string_view::npos) end = options.size();
    const std::string_view piece = options.substr(start, end - start);
    // Moves on before the checks below, so that a skipped piece cannot stall the loop. After the
    // last piece this is one past the size, which ends it.
    start = end + 1;
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(piece.substr(0, equals));
    for (char& c : name) c = static_cast<char>(g_ascii_toupper(c));
    const std::string_view value = piece.substr(equals + 1);
    if (name != "CONNECT_TIMEOUT" && name != "READ_TIMEOUT" && name != "WRITE_TIMEOUT") continue;
    // Seconds, within what the client library takes.
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string_view::npos) continue;
    // Needs no quoting: the name is one of three fixed words and the value is one to six digits.
    members += name + "=" + std::string(value) + ";";
  }
  return members;
}

std::string ConnectionString::build_generic(const model::setting::Server& server) {
  std::string text;
  common_members(text, server);
  member(text, "UID", server.get_username());
  member(text, "PWD", server.get_password());
  return text;
}

}  // namespace orvandel::vossa::supports::database
