#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vossa/contracts/log/log_level.hpp"

namespace orvandel::vossa::contracts::log {

// Turns one message into the text of one log line, ending with a newline.
class IFormatter {
public:
  virtual ~IFormatter() = default;

  // The line for `message` (text already expanded, written as it is) stamped with the current time.
  std::string format(LogLevel level, std::string_view server, std::string_view name, std::string_view message) const;

  // The same line stamped with `unix_us` (microseconds since the epoch), appended to `line`.
  virtual void format_at(std::string& line, std::int64_t unix_us, LogLevel level, std::string_view server,
                         std::string_view name, std::string_view message) const = 0;
};

}  // namespace orvandel::vossa::contracts::log
