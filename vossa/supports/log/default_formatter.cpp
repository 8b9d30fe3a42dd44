/*
 * Appends one plain line per log record to the caller's string, without clearing what is already
 * there. format_at() takes the level's text from the virtual get_level_name(), so a subclass can
 * change that text alone and keep this layout.
 */
#include "vossa/supports/log/default_formatter.hpp"

#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::vossa::supports::log {

using contracts::log::LogLevel;

const model::core::ClassInfo& DefaultFormatter::class_info() {
  // Built on the first call and shared by all later ones.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<DefaultFormatter>("OrvandelVossaSupportsLogDefaultFormatter").build();
  return info;
}

std::shared_ptr<DefaultFormatter> DefaultFormatter::create() { return std::make_shared<DefaultFormatter>(); }

std::string DefaultFormatter::get_level_name(LogLevel level) const {
  switch (level) {
    case LogLevel::RISKY: return "RISKY";
    case LogLevel::PLAIN: return "PLAIN";
    case LogLevel::DEBUG: return "DEBUG";
  }
  // Reached only by a value outside the enumerators; the line then shows "[]".
  return {};
}

void DefaultFormatter::format_at(std::string& line, std::int64_t unix_us, LogLevel level, std::string_view server,
                                 std::string_view name, std::string_view message) const {
  // Time 21, separators and newline 9 and level name 5 make 35 bytes, within the 40.
  line.reserve(line.size() + 40 + server.size() + name.size() + message.size());
  helpers::DateTimeHelper::append_local_time_ms(line, unix_us, "%Y%m%d %H:%M:%S");
  line += " [";
  line += server;
  line += "][";
  line += name;
  line += "][";
  line += get_level_name(level);
  line += "] ";
  line += message;
  line += '\n';
}

}  // namespace orvandel::vossa::supports::log
