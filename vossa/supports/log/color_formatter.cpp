/*
 * Appends one aligned, coloured line per log record to the caller's string. format_at() lays out
 * the columns and takes the level from get_level_name(), which wraps the base class's plain name
 * in terminal escape codes.
 */
#include "vossa/supports/log/color_formatter.hpp"

#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::vossa::supports::log {

using contracts::log::LogLevel;

namespace {
void append_padded(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  // The test comes first because the unsigned subtraction would wrap for a longer text.
  if (text.size() < width) line.append(width - text.size(), ' ');
}
}  // namespace

const model::core::ClassInfo& ColorFormatter::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<ColorFormatter, DefaultFormatter>("OrvandelVossaSupportsLogColorFormatter").build();
  return info;
}

std::shared_ptr<ColorFormatter> ColorFormatter::create() { return std::make_shared<ColorFormatter>(); }

std::string ColorFormatter::get_level_name(LogLevel level) const {
  const char* color = "";
  switch (level) {
    case LogLevel::RISKY: color = "\033[1;31m"; break;
    case LogLevel::PLAIN: color = "\033[1;34m"; break;
    case LogLevel::DEBUG: color = "\033[1;32m"; break;
  }
  // A value outside the three cases yields just the reset code.
  return color + DefaultFormatter::get_level_name(level) + "\033[00m";
}

void ColorFormatter::format_at(std::string& line, std::int64_t unix_us, LogLevel level, std::string_view server,
                               std::string_view name, std::string_view message) const {
  // The time takes 12 bytes, separators and newline 9, and the padded columns at most 44: 65 in
  // all, within the 72.
  line.reserve(line.size() + 72 + server.size() + name.size() + message.size());
  helpers::DateTimeHelper::append_local_time_ms(line, unix_us, "%H:%M:%S");
  line += " [";
  append_padded(line, server, 12);
  line += "][";
  append_padded(line, name, 12);
  line += "][";
  // Colour code 7, name 5 and reset 5 make 17 bytes, so three spaces follow.
  append_padded(line, get_level_name(level), 20);
  line += "] ";
  line += message;
  line += '\n';
}

}  // namespace orvandel::vossa::supports::log
