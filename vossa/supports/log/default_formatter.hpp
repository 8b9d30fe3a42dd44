#pragma once

#include "marnel/core/object.hpp"
#include "vossa/contracts/log/iformatter.hpp"

namespace orvandel::vossa::supports::log {

// The application log's line: "%s.%03lli [%s][%s][%s] %s\n" with the local date and time
// ("%Y%m%d %H:%M:%S"), milliseconds, server tag, logger name, level name and message.
class DefaultFormatter : public model::core::Object, public contracts::log::IFormatter {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<DefaultFormatter> create();

  // "RISKY", "PLAIN" or "DEBUG".
  virtual std::string get_level_name(contracts::log::LogLevel level) const;

  void format_at(std::string& line, std::int64_t unix_us, contracts::log::LogLevel level, std::string_view server,
                 std::string_view name, std::string_view message) const override;
};

}  // namespace orvandel::vossa::supports::log
