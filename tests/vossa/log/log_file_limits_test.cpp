/*
 * Checks the limits placed on log files: how large the temporary log may grow, how much of it
 * recent() returns, and which permissions files and folders end up with. The TempLog fixture
 * supplies an open handler per test, and the size tests fill it with numbered lines so that lost,
 * cut or reordered text can be noticed. The last test starts a LogManager on a folder and slice
 * that already exist with wider permissions.
 */
#include <regex>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/supports/log/log_manager.hpp"
#include "vossa/supports/log/slice_file_log_handler.hpp"
#include "vossa/supports/log/temp_file_log_handler.hpp"

namespace log_file_limits_test {
namespace {

using orvandel::tests::ScratchFolder;
using orvandel::tests::split_lines;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::supports::log::LogManager;
using orvandel::vossa::supports::log::SliceFileLogHandler;
using orvandel::vossa::supports::log::TempFileLogHandler;

// If stat() fails, the zeroed struct yields mode 0, which matches none of the modes expected here.
unsigned mode_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

std::string line(int n) { return "line " + std::to_string(n) + " " + std::string(40, 'x'); }

class TempLog : public testing::Test {
protected:
  void SetUp() override {
    m_handler->initialize("limits-test");
    ASSERT_FALSE(m_handler->get_path().empty());
  }
  // The path is copied before the handler closes, and the file is deleted after it.
  void TearDown() override {
    const std::string path = m_handler->get_path();
    m_handler->close();
    g_remove(path.c_str());
  }
  std::shared_ptr<TempFileLogHandler> m_handler = TempFileLogHandler::create();
};

TEST_F(TempLog, StaysUnderItsSizeLimitKeepingTheNewestLines) {
  EXPECT_EQ(m_handler->get_max_size(), TempFileLogHandler::DEFAULT_MAX_SIZE);
  m_handler->set_max_size(4096);
  // With a 13-character time prefix and a newline, a line with a three-digit number takes 63
  // bytes. The thousand lines come to about 62 KB, so the 4096-byte limit must discard old text
  // many times over.
  for (int n = 0; n < 1000; ++n) m_handler->publish(LogLevel::PLAIN, "s", "n", line(n));
  struct stat info {};
  ASSERT_EQ(stat(m_handler->get_path().c_str(), &info), 0);
  EXPECT_LE(info.st_size, 4096);
  const auto lines = split_lines(m_handler->recent(0));
  ASSERT_FALSE(lines.empty());
  // Whole lines, in order, ending with the last one written.
  EXPECT_TRUE(std::regex_match(lines.front(), std::regex(R"(\d\d:\d\d:\d\d\.\d{3} line \d+ x{40})"))) << lines.front();
  EXPECT_NE(lines.back().find(line(999)), std::string::npos) << lines.back();
  // At 63 bytes a line, 65 lines fit in 4096 bytes; asking for more than 20 rules out a trim that
  // throws nearly everything away.
  EXPECT_GT(lines.size(), 20u);
  EXPECT_EQ(mode_of(m_handler->get_path()), 0600u);
}

TEST_F(TempLog, RecentLinesAreReadFromTheEnd) {
  for (int n = 0; n < 100; ++n) m_handler->publish(LogLevel::PLAIN, "s", "n", line(n));
  const std::string all = m_handler->recent(0);
  const auto every = split_lines(all);
  ASSERT_EQ(every.size(), 100u);
  // At most the bytes asked for, whole lines only, the newest last.
  const std::string some = m_handler->recent(300);
  EXPECT_LE(some.size(), 300u);
  const auto tail = split_lines(some);
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), every.back());
  EXPECT_EQ(tail.front(), every[every.size() - tail.size()]);
  EXPECT_EQ(all.substr(all.size() - some.size()), some);
  // A request larger than the file returns the whole text.
  EXPECT_EQ(m_handler->recent(1 << 20), all);
}

TEST(LogFiles, AnOpenFolderAndSliceAreTightened) {
  ScratchFolder folder;
  const std::string logs = folder.file("logs");
  ASSERT_EQ(g_mkdir(logs.c_str(), 0755), 0);
  const std::string slice = Glib::build_filename(logs, "app-000.log");
  Glib::file_set_contents(slice, "old line\n");
  // The modes are set explicitly because the umask can narrow what creation asks for, and the test
  // needs a known, wider starting point.
  ASSERT_EQ(g_chmod(slice.c_str(), 0644), 0);
  ASSERT_EQ(g_chmod(logs.c_str(), 0755), 0);

  LogManager manager;
  manager.initialize("app", LogLevel::DEBUG, logs, 1 << 20);
  EXPECT_EQ(mode_of(logs), 0700u);
  EXPECT_EQ(mode_of(slice), 0600u);
  manager.shutdown();
  std::vector<std::string> names;
  // Names are gathered first so that the folder is not changed while it is being read.
  // ScratchFolder does not descend into subfolders, so this one has to be emptied and removed
  // here.
  for (const std::string name : Glib::Dir(logs)) names.push_back(name);
  for (const auto& name : names) g_remove(Glib::build_filename(logs, name).c_str());
  g_rmdir(logs.c_str());
}

}  // namespace
}  // namespace log_file_limits_test
