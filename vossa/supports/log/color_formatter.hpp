#pragma once

#include "vossa/supports/log/default_formatter.hpp"

namespace orvandel::vossa::supports::log {

// A terminal line with a coloured level name: "%s.%03lli [%-12s][%-12s][%-20s] %s\n" with the local
// time ("%H:%M:%S"), milliseconds, server, name, coloured level name and message. Widths count
// bytes, escape codes included; longer values are not cut.
class ColorFormatter : public DefaultFormatter {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<ColorFormatter> create();

  // The plain level name between its colour code and "\033[00m".
  std::string get_level_name(contracts::log::LogLevel level) const override;

  void format_at(std::string& line, std::int64_t unix_us, contracts::log::LogLevel level, std::string_view server,
                 std::string_view name, std::string_view message) const override;
};

}  // namespace orvandel::vossa::supports::log
