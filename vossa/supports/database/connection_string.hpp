#pragma once

#include <string>
#include <string_view>

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::vossa::supports::database {

// The text a connection hands to its provider when it opens: "NAME=value;" members built from a
// server profile. It carries the password in clear: never log or show it.
class ConnectionString {
public:
  // DRIVER, SERVER, DATABASE, PORT, USER, PASSWORD, CHARSET=utf8mb4, the SSL members when SSL is on,
  // the time-outs the profile's options set, INTERACTIVE=1.
  static std::string build_mysql(const model::setting::Server& server);
  // DRIVER, SERVER, DATABASE, PORT, UID, PWD.
  static std::string build_generic(const model::setting::Server& server);

  // A member's value as written: unchanged, or, when it holds ";", "=", "{" or "}", in braces with
  // every "}" doubled, so that no value can end its member early or add one.
  static std::string quote_value(std::string_view value);

  // The members "CONNECT_TIMEOUT", "READ_TIMEOUT" and "WRITE_TIMEOUT" (seconds) that a profile's
  // options text sets, as "NAME=value" pieces parted by ",", ";" or blanks; a value that is not a
  // whole number of seconds is left out.
  static std::string timeout_members(std::string_view options);
};

}  // namespace orvandel::vossa::supports::database
