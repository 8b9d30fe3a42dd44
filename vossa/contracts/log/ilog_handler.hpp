#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vossa/contracts/log/log_level.hpp"

namespace orvandel::vossa::contracts::log {

class IFormatter;

// Writes the messages its threshold admits somewhere, shaped by its formatter. Any thread may
// publish; the properties may be changed while other threads publish.
class ILogHandler {
public:
  virtual ~ILogHandler() = default;

  // Writes one message (its text already expanded) when the threshold admits `level`. `server` and
  // `name` are the tags written into the line.
  virtual void publish(LogLevel level, std::string_view server, std::string_view name, std::string_view message) = 0;
  // The text the handler has kept so far (empty for handlers that keep none); `limit` is ignored.
  virtual std::string recent(std::int64_t limit) = 0;
  // Stops writing and releases the handler's file, source or queue.
  virtual void close() = 0;

  virtual std::shared_ptr<IFormatter> get_formatter() const = 0;
  virtual void set_formatter(std::shared_ptr<IFormatter> formatter) = 0;
  virtual LogLevel get_threshold() const = 0;
  virtual void set_threshold(LogLevel threshold) = 0;
};

}  // namespace orvandel::vossa::contracts::log
