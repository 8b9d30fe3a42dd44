#pragma once

#include "vossa/supports/log/default_formatter.hpp"

namespace orvandel::vossa::supports::log {

// A server's temporary log line: "%s.%03lli %s\n" with the local time ("%H:%M:%S"), milliseconds
// and message; neither server, name nor level.
class SimpleFormatter : public DefaultFormatter {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<SimpleFormatter> create();

  void format_at(std::string& line, std::int64_t unix_us, contracts::log::LogLevel level, std::string_view server,
                 std::string_view name, std::string_view message) const override;
};

}  // namespace orvandel::vossa::supports::log
