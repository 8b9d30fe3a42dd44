/*
 * Checks the DateTimeHelper functions that format time spans, the current time and a given moment
 * in local time. Spans and moments are counted in microseconds and can be compared with exact
 * text. The current time cannot, so its forms are matched against patterns instead. The local-time
 * test fixes the zone first, which makes its expected clock times independent of the machine.
 */
#include <regex>

#include <glibmm/datetime.h>
#include <gtest/gtest.h>

#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace date_time_helper_test {
namespace {

using orvandel::tests::ScopedTimeZone;
using orvandel::vossa::helpers::DateTimeHelper;

// Everything below a millisecond is cut off, not rounded: 999 microseconds show as 0. Hours are
// the largest unit and run past 24. The unit form starts at the first unit that is not zero but
// then writes each smaller one, so 3600000000 gives 1H 0M 0S 0ms.
TEST(DateTimeHelper, TimeSpans) {
  struct Case {
    std::int64_t span;
    const char* clock;
    const char* micro;
    const char* unit;
  };
  const Case cases[] = {
      {0, "00:00:00", "00:00:00.000", "0ms"},
      {999, "00:00:00", "00:00:00.000", "0ms"},
      {999999, "00:00:00", "00:00:00.999", "999ms"},
      {1000000, "00:00:01", "00:00:01.000", "1S 0ms"},
      {1234567, "00:00:01", "00:00:01.234", "1S 234ms"},
      {61500000, "00:01:01", "00:01:01.500", "1M 1S 500ms"},
      {3600000000, "01:00:00", "01:00:00.000", "1H 0M 0S 0ms"},
      {3723004000, "01:02:03", "01:02:03.004", "1H 2M 3S 4ms"},
      {90000000000, "25:00:00", "25:00:00.000", "25H 0M 0S 0ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    EXPECT_EQ(DateTimeHelper::format_time_span(c.span), c.clock);
    EXPECT_EQ(DateTimeHelper::format_time_span_micro(c.span), c.micro);
    EXPECT_EQ(DateTimeHelper::format_time_span_unit(c.span), c.unit);
  }
}

TEST(DateTimeHelper, CurrentTimeForms) {
  // The second argument of datetime_as_string_ms is a printf format for the milliseconds, joined
  // on with a dot; without padding, 7 ms is ".7" and not ".007".
  const std::pair<std::string, const char*> cases[] = {
      {DateTimeHelper::datetime_as_normal(), R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"},
      {DateTimeHelper::datetime_as_compact(), R"(\d{14})"},
      {DateTimeHelper::datetime_as_iso8601(), R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"},
      {DateTimeHelper::datetime_with_ms_normal(), R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})"},
      {DateTimeHelper::datetime_with_ms_compact(), R"(\d{14}\.\d{3})"},
      {DateTimeHelper::datetime_with_ms_iso8601(), R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})"},
      {DateTimeHelper::datetime_as_string_ms("%H:%M:%S", "%03lli"), R"(\d\d:\d\d:\d\d\.\d{3})"},
      {DateTimeHelper::datetime_as_string_ms("%H:%M", "%lli"), R"(\d\d:\d\d\.(0|[1-9]\d{0,2}))"},
  };
  // regex_match needs the whole text to fit, so stray characters at either end fail as well.
  for (const auto& [text, pattern] : cases) EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
  EXPECT_EQ(DateTimeHelper::datetime_as_string("%Y"), Glib::DateTime::create_now_local().format("%Y").raw());
}

TEST(DateTimeHelper, LocalTimeWithMilliseconds) {
  // Holds the process in Berlin time for the length of this test; the hours below depend on it.
  ScopedTimeZone zone("Europe/Berlin");
  // 3 February 2025 09:05:03 UTC is 10:05:03 in Berlin.
  const std::int64_t at = 1738573503000000;
  struct Case {
    std::int64_t unix_us;
    const char* pattern;
    const char* expected;
  };
  // The milliseconds are added after the formatted pattern, whatever it holds: "%S.%f" already
  // prints 03.007000 and still gets .007. At 999999 microseconds the second must not round up.
  const Case cases[] = {
      {at + 5000, "%Y%m%d %H:%M:%S", "20250203 10:05:03.005"},
      {at + 999999, "%Y%m%d %H:%M:%S", "20250203 10:05:03.999"},
      {at + 1000000, "%Y%m%d %H:%M:%S", "20250203 10:05:04.000"},
      {at + 42000, "%H:%M:%S", "10:05:03.042"},
      // Fractions of a second in the pattern itself are not taken from the second's text.
      {at + 7000, "%S.%f", "03.007000.007"},
      {at + 8000, "%S.%f", "03.008000.008"},
      {at + 1000, "100%% %H", "100% 10.001"},
  };
  for (const auto& c : cases) {
    // Starts with some text to show that the function appends and leaves what is there.
    std::string text = "> ";
    DateTimeHelper::append_local_time_ms(text, c.unix_us, c.pattern);
    EXPECT_EQ(text, std::string("> ") + c.expected);
  }
}

}  // namespace
}  // namespace date_time_helper_test
