/*
 * Formats wall-clock instants and elapsed spans, both counted in microseconds, as text. A time
 * stamp goes through append_local_time, which reuses the text of the last second formatted for a
 * pattern on the calling thread and turns to local_text when it has none. Milliseconds are
 * appended after that text and never stored in it, so one kept text serves a whole second. Spans
 * need neither clock nor time zone and are split by division and remainder alone.
 */
#include "vossa/helpers/date_time_helper.hpp"

#include <array>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>

#include <glib.h>

#include "orvandel/config.hpp"

namespace orvandel::vossa::helpers {

namespace {

constexpr std::int64_t USEC_PER_SECOND = 1000000;
constexpr std::int64_t USEC_PER_MINUTE = 60 * USEC_PER_SECOND;
constexpr std::int64_t USEC_PER_HOUR = 60 * USEC_PER_MINUTE;

constexpr const char* NORMAL = "%Y-%m-%d %H:%M:%S";
constexpr const char* COMPACT = "%Y%m%d%H%M%S";
constexpr const char* ISO8601 = "%Y-%m-%dT%H:%M:%S";

// The attribute makes the compiler check the arguments against the format; it sits on a separate
// declaration because GCC does not accept it there on a definition.
std::string printf_string(const char* format, ...) G_GNUC_PRINTF(1, 2);
std::string printf_string(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::unique_ptr<gchar, decltype(&g_free)> text(g_strdup_vprintf(format, args), &g_free);
  va_end(args);
  return text ? std::string(text.get()) : std::string();
}

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero: -1 by
// 1000000 gives 0 with remainder -1, hence -1. Instants before the epoch thus fall into the second
// that contains them.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// Stays within 0 to 999 before the epoch too: for -1 it is -1 - (-1 * 1000) = 999.
std::int64_t millisecond_of(std::int64_t unix_us) {
  return floor_div(unix_us, 1000) - floor_div(unix_us, USEC_PER_SECOND) * 1000;
}

// The local time of `unix_us` formatted with `pattern`; empty when the pattern is not valid.
std::string local_text(std::int64_t unix_us, const char* pattern) {
  using DateTime = std::unique_ptr<GDateTime, decltype(&g_date_time_unref)>;
  DateTime second(g_date_time_new_from_unix_local(floor_div(unix_us, USEC_PER_SECOND)), &g_date_time_unref);
  if (!second) return {};
  // The constructor takes whole seconds only, so the remaining 0 to 999999 microseconds are added
  // here for patterns that show them; if that fails, the whole second is formatted.
  DateTime exact(g_date_time_add(second.get(), unix_us - floor_div(unix_us, USEC_PER_SECOND) * USEC_PER_SECOND),
                 &g_date_time_unref);
  std::unique_ptr<gchar, decltype(&g_free)> text(g_date_time_format(exact ? exact.get() : second.get(), pattern),
                                                 &g_free);
  return text ? std::string(text.get()) : std::string();
}

// One remembered text. The initial second is one that no microsecond count divided by a million
// can reach, so an unused entry cannot pass for a hit, even for an empty pattern.
struct CachedSecond {
  std::string pattern;
  std::int64_t second = std::numeric_limits<std::int64_t>::min();
  std::string text;
};

// Keeps at most one entry per pattern, compared by content, so the caller's pattern need not
// outlive the call. The cache is thread-local and therefore needs no lock.
void append_local_time(std::string& out, std::int64_t unix_us, const char* pattern) {
  // A pattern that shows fractions of a second cannot be kept for a whole second.
  if (std::strstr(pattern, "%f")) {
    out += local_text(unix_us, pattern);
    return;
  }
  thread_local std::array<CachedSecond, 4> cache;
  thread_local std::size_t next = 0;
  const std::int64_t second = floor_div(unix_us, USEC_PER_SECOND);
  CachedSecond* slot = nullptr;
  for (auto& entry : cache) {
    if (entry.pattern != pattern) continue;
    if (entry.second == second) {
      out += entry.text;
      return;
    }
    // Known pattern, other second: its own entry is overwritten, which keeps one pattern from
    // filling the cache.
    slot = &entry;
    break;
  }
  if (!slot) {
    slot = &cache[next];
    // New patterns take the entries in turn. Five patterns used in rotation would evict each other
    // and format anew on every call.
    next = (next + 1) % cache.size();
    slot->pattern = pattern;
  }
  slot->second = second;
  slot->text = local_text(unix_us, pattern);
  out += slot->text;
}

// Expects 0 to 999, as millisecond_of gives; 42 becomes "042". A larger value would yield
// characters that are not digits.
void append_three_digits(std::string& out, std::int64_t value) {
  const char digits[3] = {char('0' + value / 100), char('0' + value / 10 % 10), char('0' + value % 10)};
  out.append(digits, 3);
}

std::string now_with_ms(const char* pattern) {
  std::string text;
  DateTimeHelper::append_local_time_ms(text, g_get_real_time(), pattern);
  return text;
}

}  // namespace

void DateTimeHelper::append_local_time_ms(std::string& out, std::int64_t unix_us, const char* pattern) {
  g_return_if_fail(pattern != nullptr);
  append_local_time(out, unix_us, pattern);
  out += '.';
  append_three_digits(out, millisecond_of(unix_us));
}

std::string DateTimeHelper::datetime_as_string(const char* pattern) {
  g_return_val_if_fail(pattern != nullptr, std::string());
  std::string text;
  append_local_time(text, g_get_real_time(), pattern);
  return text;
}

std::string DateTimeHelper::datetime_as_string_ms(const char* pattern, const char* ms_format) {
  g_return_val_if_fail(pattern != nullptr, std::string());
  g_return_val_if_fail(ms_format != nullptr, std::string());
  // The clock is read once, so that the second and the millisecond belong to the same instant; two
  // reads could straddle a second boundary.
  const std::int64_t now = g_get_real_time();
  std::string text;
  append_local_time(text, now, pattern);
  text += '.';
  std::unique_ptr<gchar, decltype(&g_free)> ms(g_strdup_printf(ms_format, static_cast<long long>(millisecond_of(now))),
                                               &g_free);
  if (ms) text += ms.get();
  return text;
}

std::string DateTimeHelper::datetime_as_normal() { return datetime_as_string(NORMAL); }
std::string DateTimeHelper::datetime_as_compact() { return datetime_as_string(COMPACT); }
std::string DateTimeHelper::datetime_as_iso8601() { return datetime_as_string(ISO8601); }

std::string DateTimeHelper::datetime_with_ms_normal() { return now_with_ms(NORMAL); }
std::string DateTimeHelper::datetime_with_ms_compact() { return now_with_ms(COMPACT); }
std::string DateTimeHelper::datetime_with_ms_iso8601() { return now_with_ms(ISO8601); }

// Hours are not reduced by days, and what is left below a second is dropped: 90061000000 gives
// "25:01:01".
std::string DateTimeHelper::format_time_span(std::int64_t span) {
  return printf_string("%02lli:%02lli:%02lli", static_cast<long long>(span / USEC_PER_HOUR),
                       static_cast<long long>(span % USEC_PER_HOUR / USEC_PER_MINUTE),
                       static_cast<long long>(span % USEC_PER_MINUTE / USEC_PER_SECOND));
}

// Microseconds below a millisecond are cut off, not rounded: 1234567 gives "00:00:01.234".
std::string DateTimeHelper::format_time_span_micro(std::int64_t span) {
  return printf_string("%02lli:%02lli:%02lli.%03lli", static_cast<long long>(span / USEC_PER_HOUR),
                       static_cast<long long>(span % USEC_PER_HOUR / USEC_PER_MINUTE),
                       static_cast<long long>(span % USEC_PER_MINUTE / USEC_PER_SECOND),
                       static_cast<long long>(span % USEC_PER_SECOND / 1000));
}

// The largest unit that the span reaches decides the form, and smaller units are shown even when
// zero: 3600000000 gives "1H 0M 0S 0ms". A translation must keep the number and type of the
// placeholders, since it is used as the printf format.
std::string DateTimeHelper::format_time_span_unit(std::int64_t span) {
  const auto hours = static_cast<long long>(span / USEC_PER_HOUR);
  const auto minutes_in_hour = static_cast<long long>(span % USEC_PER_HOUR / USEC_PER_MINUTE);
  const auto seconds_in_minute = static_cast<long long>(span % USEC_PER_MINUTE / USEC_PER_SECOND);
  const auto ms_in_second = static_cast<long long>(span % USEC_PER_SECOND / 1000);
  const char* domain = config::gettext_domain;
  // Tested from the largest unit down, as a span of an hour also passes the two later tests.
  if (span >= USEC_PER_HOUR)
    return printf_string(g_dgettext(domain, "%lliH %lliM %lliS %llims"), hours, minutes_in_hour, seconds_in_minute,
                         ms_in_second);
  if (span >= USEC_PER_MINUTE)
    return printf_string(g_dgettext(domain, "%lliM %lliS %llims"), static_cast<long long>(span / USEC_PER_MINUTE),
                         seconds_in_minute, ms_in_second);
  if (span >= USEC_PER_SECOND)
    return printf_string(g_dgettext(domain, "%lliS %llims"), static_cast<long long>(span / USEC_PER_SECOND),
                         ms_in_second);
  return printf_string(g_dgettext(domain, "%llims"), static_cast<long long>(span / 1000));
}

}  // namespace orvandel::vossa::helpers
