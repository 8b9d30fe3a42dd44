/*
 * Registers the fields of a server profile as properties, sets the defaults of a new one, and
 * creates or copies profiles. Generic serialisation works from the registered names, so the
 * descriptor decides what is saved. A profile gets its uuid only through create_with_provider();
 * create() leaves it unset, which suits an object whose fields are filled in afterwards.
 */
#include "marnel/setting/server.hpp"

#include <glib.h>

namespace orvandel::model::setting {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& Server::class_info() {
  // Each string doubles as the name of the serialised member, so renaming one changes the stored
  // form, and a new field must be added here as well as in the header to be saved.
  static const ClassInfo info =
      ClassBuilder<Server>("OrvandelModelSettingServer")
          .property("uuid", &Server::get_uuid, &Server::set_uuid)
          .property("provider", &Server::get_provider, &Server::set_provider)
          .property("title", &Server::get_title, &Server::set_title)
          .property("driver", &Server::get_driver, &Server::set_driver)
          .property("host", &Server::get_host, &Server::set_host)
          .property("port", &Server::get_port, &Server::set_port)
          .property("initial", &Server::get_initial, &Server::set_initial)
          .property("username", &Server::get_username, &Server::set_username)
          .property("password", &Server::get_password, &Server::set_password)
          .property("filename", &Server::get_filename, &Server::set_filename)
          .property("extensions", &Server::get_extensions, &Server::set_extensions)
          .property("options", &Server::get_options, &Server::set_options)
          .property("databases", &Server::get_databases, &Server::set_databases)
          .property("ssh-using", &Server::get_ssh_using, &Server::set_ssh_using)
          .property("ssh-process", &Server::get_ssh_process, &Server::set_ssh_process)
          .property("ssh-host", &Server::get_ssh_host, &Server::set_ssh_host)
          .property("ssh-port", &Server::get_ssh_port, &Server::set_ssh_port)
          .property("ssh-username", &Server::get_ssh_username, &Server::set_ssh_username)
          .property("ssh-auth-type", &Server::get_ssh_auth_type, &Server::set_ssh_auth_type)
          .property("ssh-password", &Server::get_ssh_password, &Server::set_ssh_password)
          .property("ssh-key-private-file", &Server::get_ssh_key_private_file, &Server::set_ssh_key_private_file)
          .property("http-using", &Server::get_http_using, &Server::set_http_using)
          .property("http-process", &Server::get_http_process, &Server::set_http_process)
          .property("http-protocol", &Server::get_http_protocol, &Server::set_http_protocol)
          .property("http-host", &Server::get_http_host, &Server::set_http_host)
          .property("http-port", &Server::get_http_port, &Server::set_http_port)
          .property("http-auth", &Server::get_http_auth, &Server::set_http_auth)
          .property("http-username", &Server::get_http_username, &Server::set_http_username)
          .property("http-password", &Server::get_http_password, &Server::set_http_password)
          .property("http-ca-file", &Server::get_http_ca_file, &Server::set_http_ca_file)
          .property("http-cert-file", &Server::get_http_cert_file, &Server::set_http_cert_file)
          .property("http-key-file", &Server::get_http_key_file, &Server::set_http_key_file)
          .property("ssl-using", &Server::get_ssl_using, &Server::set_ssl_using)
          .property("ssl-mode", &Server::get_ssl_mode, &Server::set_ssl_mode)
          .property("ssl-ca-file", &Server::get_ssl_ca_file, &Server::set_ssl_ca_file)
          .property("ssl-cert-file", &Server::get_ssl_cert_file, &Server::set_ssl_cert_file)
          .property("ssl-key-file", &Server::get_ssl_key_file, &Server::set_ssl_key_file)
          .property("ssl-password", &Server::get_ssl_password, &Server::set_ssl_password)
          .build();
  return info;
}

// The defaults describe a local MySQL server on its standard port 3306, with SSH on its standard
// port 22. Members initialise in the order the header declares them, which this list follows.
// Fields not named here, the HTTP port among them, keep what their declaration gives them.
Server::Server()
    : m_driver("mysql"),
      m_host("127.0.0.1"),
      m_port(3306),
      m_ssh_process("ssh"),
      m_ssh_port(22),
      m_ssh_auth_type("password"),
      m_http_protocol("http"),
      m_ssl_mode("require") {}

std::shared_ptr<Server> Server::create() { return std::make_shared<Server>(); }

std::shared_ptr<Server> Server::create_with_provider(const std::string& provider) {
  // The provider does not influence the constructor's defaults: driver and port stay "mysql" and
  // 3306 whatever name is passed, and a caller that needs others sets them afterwards.
  auto server = create();
  gchar* uuid = g_uuid_string_random();
  server->m_uuid = uuid;
  // GLib hands over a newly allocated string; the member has taken its own copy by now, so the
  // buffer is released here.
  g_free(uuid);
  server->m_provider = provider;
  return server;
}

// Goes through the copy constructor, so a field added to the class is copied without a change
// here. A copy meant to become a separate profile needs a new uuid from the caller.
std::shared_ptr<Server> Server::clone() const { return std::make_shared<Server>(*this); }

}  // namespace orvandel::model::setting
