#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "marnel/core/object.hpp"

namespace orvandel::model::setting {

// One saved server profile. Every field is a notifying property, serialised generically, one JSON
// member per property; secrets are stored in their encrypted form by the caller.
class Server : public core::Object {
  ORVANDEL_OBJECT_CLASS
public:
  Server();
  static std::shared_ptr<Server> create();
  // A new profile with a fresh uuid for the given provider ("MySQL", "MariaDB", ...).
  static std::shared_ptr<Server> create_with_provider(const std::string& provider);
  // An independent copy with every field, the uuid included.
  std::shared_ptr<Server> clone() const;

  ORVANDEL_PROPERTY(std::string, uuid)
  ORVANDEL_PROPERTY(std::string, provider)
  ORVANDEL_PROPERTY(std::string, title)
  ORVANDEL_PROPERTY(std::string, driver)
  ORVANDEL_PROPERTY(std::string, host)
  ORVANDEL_PROPERTY(std::uint16_t, port)
  ORVANDEL_PROPERTY(std::string, initial)
  ORVANDEL_PROPERTY(std::string, username)
  ORVANDEL_PROPERTY(std::string, password)
  ORVANDEL_PROPERTY(std::string, filename)
  ORVANDEL_PROPERTY(std::string, extensions)
  ORVANDEL_PROPERTY(std::string, options)
  ORVANDEL_PROPERTY(std::vector<std::string>, databases)

  ORVANDEL_PROPERTY(bool, ssh_using)
  ORVANDEL_PROPERTY(std::string, ssh_process)
  ORVANDEL_PROPERTY(std::string, ssh_host)
  ORVANDEL_PROPERTY(std::uint16_t, ssh_port)
  ORVANDEL_PROPERTY(std::string, ssh_username)
  ORVANDEL_PROPERTY(std::string, ssh_auth_type)
  ORVANDEL_PROPERTY(std::string, ssh_password)
  ORVANDEL_PROPERTY(std::string, ssh_key_private_file)

  ORVANDEL_PROPERTY(bool, http_using)
  ORVANDEL_PROPERTY(std::string, http_process)
  ORVANDEL_PROPERTY(std::string, http_protocol)
  ORVANDEL_PROPERTY(std::string, http_host)
  ORVANDEL_PROPERTY(std::uint16_t, http_port)
  ORVANDEL_PROPERTY(bool, http_auth)
  ORVANDEL_PROPERTY(std::string, http_username)
  ORVANDEL_PROPERTY(std::string, http_password)
  ORVANDEL_PROPERTY(std::string, http_ca_file)
  ORVANDEL_PROPERTY(std::string, http_cert_file)
  ORVANDEL_PROPERTY(std::string, http_key_file)

  ORVANDEL_PROPERTY(bool, ssl_using)
  ORVANDEL_PROPERTY(std::string, ssl_mode)
  ORVANDEL_PROPERTY(std::string, ssl_ca_file)
  ORVANDEL_PROPERTY(std::string, ssl_cert_file)
  ORVANDEL_PROPERTY(std::string, ssl_key_file)
  ORVANDEL_PROPERTY(std::string, ssl_password)
};

}  // namespace orvandel::model::setting
