#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vossa/contracts/log/log_level.hpp"

namespace orvandel::vossa::contracts::log {

class ILogHandler;

// A named source of log lines that dispatches every message to its set of handlers. The level
// operations take the message text already expanded, and the server tag and name to write into the
// line (they need not be the logger's own).
class ILogger {
public:
  using Handlers = std::vector<std::shared_ptr<ILogHandler>>;

  virtual ~ILogger() = default;

  // Sets the server tag (the provider name, "SYS" for the application) and the display name.
  virtual void initialize(std::string_view server, std::string_view name) = 0;
  // Closes every handler and empties the handler set.
  virtual void close() = 0;
  // Adds a handler; adding one twice keeps one.
  virtual void append_handler(const std::shared_ptr<ILogHandler>& handler) = 0;
  // Removes a handler without closing it.
  virtual void delete_handler(const std::shared_ptr<ILogHandler>& handler) = 0;
  // Empties the handler set without closing the handlers.
  virtual void remove_handler_all() = 0;
  // A copy of the handler set.
  virtual Handlers get_handlers() const = 0;
  // The text of the logger's temporary-file handler; empty when it has none.
  virtual std::string recent(std::int64_t limit) = 0;

  // Sends one message to every handler; each applies its own threshold.
  virtual void publish(LogLevel level, std::string_view server, std::string_view name, std::string_view message) = 0;

  void error(std::string_view server, std::string_view name, std::string_view text) {
    publish(LogLevel::RISKY, server, name, text);
  }
  void critical(std::string_view server, std::string_view name, std::string_view text) {
    publish(LogLevel::RISKY, server, name, text);
  }
  void warning(std::string_view server, std::string_view name, std::string_view text) {
    publish(LogLevel::RISKY, server, name, text);
  }
  void message(std::string_view server, std::string_view name, std::string_view text) {
    publish(LogLevel::PLAIN, server, name, text);
  }
  void info(std::string_view server, std::string_view name, std::string_view text) {
    publish(LogLevel::PLAIN, server, name, text);
  }
  void debug(std::string_view server, std::string_view name, std::string_view text) {
    publish(LogLevel::DEBUG, server, name, text);
  }

  virtual const std::string& get_uuid() const = 0;
  virtual std::string get_name() const = 0;
  virtual std::string get_server() const = 0;
};

}  // namespace orvandel::vossa::contracts::log
