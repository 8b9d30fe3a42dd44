#pragma once

#include "vossa/supports/log/log_handler_base.hpp"

namespace orvandel::vossa::supports::log {

// Forwards messages to the GLib log: RISKY as a warning, PLAIN as a message, DEBUG as a debug
// message; only the text is written. Its threshold applies, as for every other handler.
class GLibLogHandler : public LogHandlerBase {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<GLibLogHandler> create();
  GLibLogHandler();

  void publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
               std::string_view message) override;
  std::string recent(std::int64_t limit) override;
  void close() override;
};

}  // namespace orvandel::vossa::supports::log
