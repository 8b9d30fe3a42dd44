/*
 * Pins down the exact text that levels and formatters produce. Table-driven tests feed a fixed
 * instant in microseconds to format_at() with the time zone held at UTC, so whole output lines can
 * be compared literally. format(), which takes the current time by itself, can be checked for
 * shape alone.
 */
#include <regex>

#include <gtest/gtest.h>

#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/log_level.hpp"
#include "vossa/supports/log/color_formatter.hpp"
#include "vossa/supports/log/default_formatter.hpp"
#include "vossa/supports/log/simple_formatter.hpp"

namespace log_formatters_test {
namespace {

using orvandel::tests::ScopedTimeZone;
using orvandel::vossa::contracts::log::LogLevel;
using namespace orvandel::vossa::supports::log;

// 3 February 2025, 09:05:03 and 7 ms, UTC.
constexpr std::int64_t FEB_3_2025 = 1738573503007000;

TEST(LogLevel, NamesNumbersAndColours) {
  struct Case {
    LogLevel level;
    const char* nick;
    const char* number;
    const char* color;
  };
  // The value 7 lies outside the enumeration: it has no nick, still reports its number, and falls
  // back to black.
  const Case cases[] = {
      {LogLevel::RISKY, "risky", "0", "red"},
      {LogLevel::PLAIN, "plain", "1", "blue"},
      {LogLevel::DEBUG, "debug", "2", "green"},
      {static_cast<LogLevel>(7), "", "7", "black"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(to_string(c.level), c.nick);
    EXPECT_EQ(to_number(c.level), c.number);
    EXPECT_EQ(to_color(c.level), c.color);
  }
}

TEST(Formatter, LayoutsOfTheThreeFormatters) {
  // Formatters print local time, so without this the expected hours would depend on the machine.
  ScopedTimeZone utc("UTC");
  struct Case {
    std::shared_ptr<DefaultFormatter> formatter;
    LogLevel level;
    const char* server;
    const char* name;
    const char* expected;
  };
  // The second row puts printf directives in the tags to show that they are copied verbatim. In
  // the colour layout short tags are padded to 12 characters, so "Prod" gets eight spaces, while
  // longer ones such as the 15-character "ServerTagLonger" are kept whole. The coloured level is
  // padded to 20 characters with its escape codes counted: 17 plus three spaces, of which a
  // terminal shows eight columns.
  const Case cases[] = {
      {DefaultFormatter::create(), LogLevel::PLAIN, "SYS", "SYS", "20250203 09:05:03.007 [SYS][SYS][PLAIN] hello\n"},
      {DefaultFormatter::create(), LogLevel::RISKY, "My%sSQL", "100%d",
       "20250203 09:05:03.007 [My%sSQL][100%d][RISKY] hello\n"},
      {SimpleFormatter::create(), LogLevel::DEBUG, "MySQL", "Prod", "09:05:03.007 hello\n"},
      {ColorFormatter::create(), LogLevel::PLAIN, "MySQL", "Prod",
       "09:05:03.007 [MySQL       ][Prod        ][\033[1;34mPLAIN\033[00m   ] hello\n"},
      {ColorFormatter::create(), LogLevel::RISKY, "ServerTagLonger", "A longer name",
       "09:05:03.007 [ServerTagLonger][A longer name][\033[1;31mRISKY\033[00m   ] hello\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new string per case keeps one case's output out of the next.
    std::string line;
    c.formatter->format_at(line, FEB_3_2025, c.level, c.server, c.name, "hello");
    EXPECT_EQ(line, c.expected);
  }
}

TEST(Formatter, MillisecondsAlwaysHaveThreeDigits) {
  ScopedTimeZone utc("UTC");
  auto formatter = SimpleFormatter::create();
  // Microseconds are cut off, not rounded: a remainder of 5999 gives "005", and 999999 stays at
  // "999" without carrying into the next second. Small values keep their leading zeros, as 42 ms
  // does in "042".
  const std::pair<std::int64_t, const char*> cases[] = {
      {1738573503000000, "09:05:03.000 x\n"},
      {1738573503005999, "09:05:03.005 x\n"},
      {1738573503999999, "09:05:03.999 x\n"},
      {1738573504042000, "09:05:04.042 x\n"},
  };
  for (const auto& [when, expected] : cases) {
    std::string line;
    formatter->format_at(line, when, LogLevel::PLAIN, "", "", "x");
    EXPECT_EQ(line, expected);
  }
}

TEST(Formatter, LevelNames) {
  auto plain = DefaultFormatter::create();
  auto color = ColorFormatter::create();
  EXPECT_EQ(plain->get_level_name(LogLevel::RISKY), "RISKY");
  EXPECT_EQ(plain->get_level_name(LogLevel::PLAIN), "PLAIN");
  EXPECT_EQ(plain->get_level_name(LogLevel::DEBUG), "DEBUG");
  EXPECT_EQ(color->get_level_name(LogLevel::RISKY), "\033[1;31mRISKY\033[00m");
  EXPECT_EQ(color->get_level_name(LogLevel::PLAIN), "\033[1;34mPLAIN\033[00m");
  EXPECT_EQ(color->get_level_name(LogLevel::DEBUG), "\033[1;32mDEBUG\033[00m");
  // The length includes the invisible codes: 7 characters to switch the colour on, 5 for the name
  // and 5 to reset. Padding that counts characters has to allow for this.
  EXPECT_EQ(color->get_level_name(LogLevel::DEBUG).size(), 17u);
}

TEST(Formatter, FormatStampsTheCurrentLocalTime) {
  // The clock is not fixed here, so the pattern accepts any digits, and for the same reason no
  // time zone is pinned. The "%s" must survive as ordinary text.
  const std::string line = DefaultFormatter::create()->format(LogLevel::DEBUG, "SYS", "SYS", "now %s");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{8} \d\d:\d\d:\d\d\.\d{3} \[SYS\]\[SYS\]\[DEBUG\] now %s\n)")))
      << line;
}

}  // namespace
}  // namespace log_formatters_test
