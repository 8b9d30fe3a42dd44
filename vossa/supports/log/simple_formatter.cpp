/*
 * Appends one line of local time, milliseconds and message to the caller's buffer, keeping what
 * the buffer already holds.
 */
#include "vossa/supports/log/simple_formatter.hpp"

#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::vossa::supports::log {

const model::core::ClassInfo& SimpleFormatter::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<SimpleFormatter, DefaultFormatter>("OrvandelVossaSupportsLogSimpleFormatter").build();
  return info;
}

std::shared_ptr<SimpleFormatter> SimpleFormatter::create() { return std::make_shared<SimpleFormatter>(); }

void SimpleFormatter::format_at(std::string& line, std::int64_t unix_us, contracts::log::LogLevel, std::string_view,
                                std::string_view, std::string_view message) const {
  // Time and milliseconds take 12 characters, as in "12:34:56.789"; the space and newline make 14,
  // so 16 leaves two spare and the buffer grows at most once.
  line.reserve(line.size() + 16 + message.size());
  helpers::DateTimeHelper::append_local_time_ms(line, unix_us, "%H:%M:%S");
  line += ' ';
  line += message;
  line += '\n';
}

}  // namespace orvandel::vossa::supports::log
