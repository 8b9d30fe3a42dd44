#pragma once

#include <cstdint>
#include <string>

namespace orvandel::vossa::helpers {

// Time stamps and elapsed-time texts for logs, message panes and progress dialogs. Patterns are
// GLib date-time format patterns; spans are microseconds. Every operation may run on any thread.
class DateTimeHelper {
public:
  DateTimeHelper() = delete;

  // The current local time formatted with `pattern`.
  static std::string datetime_as_string(const char* pattern);
  // "%s.%s" of the current local time and its millisecond formatted with `ms_format` (one
  // long long argument, for example "%03lli").
  static std::string datetime_as_string_ms(const char* pattern, const char* ms_format);
  static std::string datetime_as_normal();       // "%Y-%m-%d %H:%M:%S"
  static std::string datetime_as_compact();      // "%Y%m%d%H%M%S"
  static std::string datetime_as_iso8601();      // "%Y-%m-%dT%H:%M:%S"
  static std::string datetime_with_ms_normal();  // the same forms followed by ".%03lli"
  static std::string datetime_with_ms_compact();
  static std::string datetime_with_ms_iso8601();

  // "%02lli:%02lli:%02lli" of hours (not limited to 24), minutes and seconds.
  static std::string format_time_span(std::int64_t span);
  // The same followed by ".%03lli" milliseconds.
  static std::string format_time_span_micro(std::int64_t span);
  // A translated text with unit letters ("1H 2M 3S 4ms", "1M 1S 500ms", "1S 0ms", "999ms").
  static std::string format_time_span_unit(std::int64_t span);

  // Appends the local time of `unix_us` (microseconds since the epoch) formatted with `pattern`,
  // a point and the millisecond in three digits. The text of the second is kept per thread and
  // pattern, so stamping many lines a second costs one time-zone conversion a second.
  static void append_local_time_ms(std::string& out, std::int64_t unix_us, const char* pattern);
};

}  // namespace orvandel::vossa::helpers
