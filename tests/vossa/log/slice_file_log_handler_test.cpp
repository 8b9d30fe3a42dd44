/*
 * Checks how SliceFileLogHandler lays out a line, picks the numbered file to write to and moves on
 * to the next one. The tests work on a real scratch folder: some plant files in it first, then a
 * handler is opened on it, lines are published, and the folder is read back. The rotation tests
 * count in exact bytes, since message() gives lines of 100 bytes, so a limit of 250 tells which
 * line has to open a new slice.
 */
#include <regex>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/supports/log/slice_file_log_handler.hpp"

namespace slice_file_log_handler_test {
namespace {

using orvandel::tests::ScratchFolder;
using orvandel::tests::split_lines;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::supports::log::SliceFileLogHandler;

const std::string NAME = "Orvandel MySQL AI";

std::string slice(int index) {
  // Three digits are a minimum: 7 gives "-007.log" and 1000 gives "-1000.log". Sixteen bytes just
  // hold a dash, ten digits, ".log" and the closing null.
  char number[16];
  std::snprintf(number, sizeof number, "-%03d.log", index);
  return NAME + number;
}

// Every line is 100 bytes: a 21-byte stamp, " [SYS][SYS][PLAIN] " and a 59-byte message.
std::string message(int n) {
  // The 59 characters and the null fit in 64 bytes. Past n = 9999 the number widens and the lines
  // are no longer 100 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "line %04d %049d", n, 0);
  return text;
}

// max_size is in bytes, and 0 turns rotation off. Tests declare the folder before the handler, so
// their handler pointer is destroyed first.
std::shared_ptr<SliceFileLogHandler> open_handler(const ScratchFolder& folder, std::int64_t max_size) {
  auto handler = SliceFileLogHandler::create();
  handler->initialize(NAME, folder.path(), max_size);
  return handler;
}

TEST(SliceFileLogHandler, WritesTheApplicationLineLayout) {
  ScratchFolder folder;
  auto handler = open_handler(folder, 1048576);
  // The percent signs must come out as typed, which fails if the message is ever used as a format.
  handler->publish(LogLevel::PLAIN, "SYS", "SYS", "SQL: SELECT 100% of %s");
  handler->publish(LogLevel::DEBUG, "SYS", "SYS", "not at threshold PLAIN");
  handler->close();
  // Neither this line nor the DEBUG one may reach the file. regex_match has to cover the whole
  // text, so a second line would break the match.
  handler->publish(LogLevel::RISKY, "SYS", "SYS", "after close");

  EXPECT_EQ(folder.names(), std::vector<std::string>{slice(0)});
  const std::string text = folder.read(slice(0));
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\d{8} \d\d:\d\d:\d\d\.\d{3} \[SYS\]\[SYS\]\[PLAIN\] SQL: SELECT 100% of %s\n)")))
      << text;
  struct stat info {};
  ASSERT_EQ(stat(folder.file(slice(0)).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SliceFileLogHandler, ChoosesTheSliceToWriteAtStart) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::size_t>> existing;  // file name, size
    std::int64_t max_size;
    // The path right after initialize(), before a line is published.
    std::string expected;
    std::string appended_to;  // where the next line goes
  };
  // A slice is left at start only when it is already larger than the limit: 1001 of 1000 opens
  // slice 5 at once. At exactly 1000 it is still chosen, and the first line then goes to slice 1,
  // because adding it would pass the limit.
  const Case cases[] = {
      {"empty folder", {}, 1048576, slice(0), slice(0)},
      {"last slice within the limit", {{slice(0), 10}}, 1048576, slice(0), slice(0)},
      {"last slice exactly at the limit", {{slice(0), 1000}}, 1000, slice(0), slice(1)},
      {"last slice past the limit",
       {{slice(0), 10}, {slice(1), 10}, {slice(2), 10}, {slice(3), 10}, {slice(4), 1001}},
       1000,
       slice(5),
       slice(5)},
      {"numbers past three digits", {{slice(7), 10}, {slice(1000), 10}}, 1000, slice(1000), slice(1000)},
      {"past the limit without rotation", {{slice(0), 5000}}, 0, slice(0), slice(0)},
      {"other logs are not ours", {{"Other-007.log", 10}, {NAME + "-x.log", 10}}, 1000, slice(0), slice(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    for (const auto& [name, size] : c.existing) folder.write(name, std::string(size, 'x'));
    auto handler = open_handler(folder, c.max_size);
    EXPECT_EQ(handler->get_path(), folder.file(c.expected));
    handler->publish(LogLevel::RISKY, "SYS", "SYS", "appended");
    handler->close();
    const std::string text = folder.read(c.appended_to);
    EXPECT_NE(text.find("[RISKY] appended\n"), std::string::npos);
    // Lines are appended to what the slice held.
    for (const auto& [name, size] : c.existing) {
      // Applies only where the line went to a planted file; a newly opened slice has no earlier
      // content to keep.
      if (name == c.appended_to) {
        EXPECT_EQ(text.substr(0, size), std::string(size, 'x'));
      }
    }
  }
}

TEST(SliceFileLogHandler, TheLineThatPassesTheLimitOpensTheNextSlice) {
  ScratchFolder folder;
  auto handler = open_handler(folder, 250);
  for (int n = 1; n <= 5; ++n) handler->publish(LogLevel::PLAIN, "SYS", "SYS", message(n));
  handler->close();

  const auto first = split_lines(folder.read(slice(0)));
  const auto second = split_lines(folder.read(slice(1)));
  const auto third = split_lines(folder.read(slice(2)));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  ASSERT_EQ(third.size(), 1u);
  // 99 and not 100, as split_lines takes off the newline.
  EXPECT_EQ(first[0].size(), 99u);
  EXPECT_NE(first[1].find(message(2)), std::string::npos);
  EXPECT_NE(second[0].find(message(3)), std::string::npos);
  EXPECT_NE(third[0].find(message(5)), std::string::npos);
}

TEST(SliceFileLogHandler, ContinuesANumberedSliceThenGoesPastIt) {
  ScratchFolder folder;
  folder.write(slice(1000), std::string(150, 'x'));
  auto handler = open_handler(folder, 250);
  handler->publish(LogLevel::PLAIN, "SYS", "SYS", message(1));  // 250: still within the limit
  // Would bring the slice to 350 bytes, so it goes to number 1001.
  handler->publish(LogLevel::PLAIN, "SYS", "SYS", message(2));
  handler->close();
  EXPECT_EQ(folder.read(slice(1000)).size(), 250u);
  EXPECT_NE(folder.read(slice(1001)).find(message(2)), std::string::npos);
}

TEST(SliceFileLogHandler, NoRotationWithoutAMaximumSize) {
  ScratchFolder folder;
  auto handler = open_handler(folder, 0);
  for (int n = 1; n <= 50; ++n) handler->publish(LogLevel::PLAIN, "SYS", "SYS", message(n));
  handler->close();
  EXPECT_EQ(folder.names(), std::vector<std::string>{slice(0)});
  EXPECT_EQ(folder.read(slice(0)).size(), 5000u);
}

TEST(SliceFileLogHandler, ANameIsMatchedLiterally) {
  ScratchFolder folder;
  const std::string name = "a+b (c)";
  folder.write(name + "-003.log", "old\n");
  // This file has the higher number but another name. Read as a pattern, the plus and the
  // parentheses would also keep the handler from finding its own file.
  folder.write("aab (c)-009.log", "not ours\n");
  auto handler = SliceFileLogHandler::create();
  handler->initialize(name, folder.path(), 1000);
  EXPECT_EQ(handler->get_path(), folder.file(name + "-003.log"));
}

TEST(SliceFileLogHandler, AMissingFolderFails) {
  ScratchFolder folder;
  auto handler = SliceFileLogHandler::create();
  EXPECT_THROW(handler->initialize(NAME, folder.file("missing"), 1000), Glib::Error);
  // After a failed initialize() publishing must neither throw nor create a file.
  handler->publish(LogLevel::PLAIN, "SYS", "SYS", "dropped");
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace slice_file_log_handler_test
