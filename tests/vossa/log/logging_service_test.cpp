/*
 * Runs the static LoggingService against a real LogManager and reads back the files it writes. A
 * call with a server's uuid should reach both that server's temporary file and the application
 * log, while a null uuid or the application's own name reaches the application log alone. The
 * order matters: Services is initialised, the manager type is registered, and then the service is
 * initialised. The two death tests do without the fixture because they examine a process where
 * those steps have not been done.
 */
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/log/log_manager.hpp"

namespace logging_service_test {
namespace {

using orvandel::tests::ScratchFolder;
using orvandel::tests::split_lines;
using orvandel::vossa::contracts::log::ILogger;
using orvandel::vossa::contracts::log::ILogManager;
using orvandel::vossa::contracts::log::LogLevel;
using orvandel::vossa::foundation::LoggingService;
using orvandel::vossa::foundation::Services;
using orvandel::vossa::supports::log::LogManager;

const std::string APP = "Orvandel MySQL AI";
// Built from APP, which must therefore stay defined above it.
const std::string APP_LOG = APP + "-000.log";

class LoggingServiceTest : public testing::Test {
protected:
  void SetUp() override {
    Services::initialize();
    Services::register_type<ILogManager, LogManager>();
    LoggingService::initialize(APP, LogLevel::PLAIN, m_folder.path(), 1048576);
    // A random uuid separates this test's temporary files from those of other runs. GLib allocates
    // the string, so it is freed once copied.
    gchar* random = g_uuid_string_random();
    m_uuid = std::string("facade-") + random;
    g_free(random);
  }

  void TearDown() override {
    // Shutting down first closes the files before they are deleted.
    LoggingService::shutdown();
    for (const auto& path : temp_logs()) g_remove(path.c_str());
  }

  // The temporary files made for this test's server.
  std::vector<std::string> temp_logs() const {
    std::vector<std::string> paths;
    Glib::Dir dir(g_get_tmp_dir());
    // The dash at the end stops the prefix from matching a longer uuid that begins the same way.
    const std::string prefix = "Orvandel-" + m_uuid + "-";
    for (const std::string name : dir)
      if (name.rfind(prefix, 0) == 0) paths.push_back(Glib::build_filename(g_get_tmp_dir(), name));
    return paths;
  }

  // Looks the logger up again at each call, so after a close() it opens a fresh one instead of
  // returning the old.
  std::shared_ptr<ILogger> server() const { return LoggingService::get_manager()->open(m_uuid); }
  std::vector<std::string> app_lines() const { return split_lines(m_folder.read(APP_LOG)); }

  ScratchFolder m_folder;
  std::string m_uuid;
};

// The groups are time, server tag, name tag, level and message, in that order. A tag may contain
// anything but a closing bracket.
const std::regex APP_LINE(R"((\d{8} \d\d:\d\d:\d\d\.\d{3}) \[([^\]]*)\]\[([^\]]*)\]\[(RISKY|PLAIN|DEBUG)\] (.*))");
const std::regex SERVER_LINE(R"(\d\d:\d\d:\d\d\.\d{3} (.*))");

TEST_F(LoggingServiceTest, ServerLinesGoToItsFileAndToTheApplicationLog) {
  // The percent signs in the name would corrupt the output if tags were ever treated as part of a
  // format string.
  server()->initialize("MySQL", "Prod %s 100%");
  LoggingService::info(m_uuid.c_str(), "SQL: %s", "SELECT 1");
  const std::string first = server()->recent(-1);
  // A null uuid means the main logger, so this line shows up in the application log but not in the
  // server's file: three lines there against two here.
  LoggingService::warning(nullptr, "between %d", 2);
  LoggingService::error(m_uuid.c_str(), "failed: %d -> %s", 1064, "syntax");
  const std::string second = server()->recent(-1);

  std::smatch match;
  auto lines = split_lines(second);
  ASSERT_EQ(lines.size(), 2u) << second;
  // The earlier text must be an exact prefix of the later one, so writing adds to the end and
  // leaves old lines alone.
  EXPECT_EQ(second.substr(0, first.size()), first);
  ASSERT_TRUE(std::regex_match(lines[0], match, SERVER_LINE)) << lines[0];
  EXPECT_EQ(match[1], "SQL: SELECT 1");
  ASSERT_TRUE(std::regex_match(lines[1], match, SERVER_LINE)) << lines[1];
  EXPECT_EQ(match[1], "failed: 1064 -> syntax");

  lines = app_lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::vector<std::string>> expected = {
      {"MySQL", "Prod %s 100%", "PLAIN", "SQL: SELECT 1"},
      {"SYS", "SYS", "RISKY", "between 2"},
      {"MySQL", "Prod %s 100%", "RISKY", "failed: 1064 -> syntax"},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(std::regex_match(lines[i], match, APP_LINE)) << lines[i];
    EXPECT_EQ((std::vector<std::string>{match[2], match[3], match[4], match[5]}), expected[i]);
  }
}

TEST_F(LoggingServiceTest, EachHandlerAppliesItsOwnThreshold) {
  // The fixture has already started the service at PLAIN; it is shut down so that it can start
  // again at DEBUG.
  LoggingService::shutdown();
  LoggingService::initialize(APP, LogLevel::DEBUG, m_folder.path(), 1048576);
  LoggingService::debug(m_uuid.c_str(), "detail %d", 1);
  LoggingService::message(m_uuid.c_str(), "%s", "plain");
  auto lines = split_lines(server()->recent(-1));
  // The application log now takes DEBUG, but the server's file keeps its own PLAIN threshold: one
  // line here, two in the application log.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("plain"), std::string::npos);
  lines = app_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[DEBUG] detail 1"), std::string::npos);

  LoggingService::shutdown();
  LoggingService::initialize(APP, LogLevel::PLAIN, m_folder.path(), 1048576);
  LoggingService::debug(nullptr, "dropped");
  LoggingService::critical(nullptr, "kept");
  lines = app_lines();
  // Restarting continues the same file, so the two earlier lines are still there and "kept" lands
  // at index 2.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("[SYS][SYS][RISKY] kept"), std::string::npos);
}

TEST_F(LoggingServiceTest, TheApplicationUuidIsTheMainLogger) {
  LoggingService::info(APP.c_str(), "as %s", "main");
  // The std::string overload takes finished text, so its "%s" is written out and no argument is
  // looked for.
  LoggingService::info(nullptr, std::string("100% plain text %s"));
  const auto lines = app_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[SYS][SYS][PLAIN] as main"), std::string::npos);
  EXPECT_NE(lines[1].find("[SYS][SYS][PLAIN] 100% plain text %s"), std::string::npos);
  EXPECT_EQ(LoggingService::get_manager()->open(APP), LoggingService::get_manager()->get_main());
  EXPECT_EQ(LoggingService::get_manager()->get_main()->get_handlers().size(), 1u);
}

TEST_F(LoggingServiceTest, AClosedServerStartsAFreshFile) {
  LoggingService::info(m_uuid.c_str(), "before");
  // Holding the old logger keeps its address in use, which makes the later pointer comparison
  // meaningful.
  auto before = server();
  LoggingService::get_manager()->close(m_uuid);
  LoggingService::info(m_uuid.c_str(), "after");
  EXPECT_NE(server(), before);
  // Closing does not delete the old file; it stays beside the new one, whose recent text starts
  // over.
  EXPECT_EQ(temp_logs().size(), 2u);
  auto lines = split_lines(server()->recent(-1));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("after"), std::string::npos);
}

TEST_F(LoggingServiceTest, NothingIsWrittenOutsideInitializeAndShutdown) {
  LoggingService::info(m_uuid.c_str(), "one");
  LoggingService::shutdown();
  LoggingService::info(nullptr, "late");
  LoggingService::error(m_uuid.c_str(), "late %s", "server");
  LoggingService::debug("another-server", std::string("late"));
  // Just the line written before shutdown counts: the later calls neither add to the application
  // log nor create another file for this server.
  EXPECT_EQ(app_lines().size(), 1u);
  EXPECT_EQ(temp_logs().size(), 1u);
  ASSERT_NE(LoggingService::get_manager(), nullptr);
  EXPECT_TRUE(LoggingService::get_manager()->get_main()->get_handlers().empty());
}

TEST_F(LoggingServiceTest, LinesFromManyThreadsStayWhole) {
  server()->initialize("MySQL", "Prod");
  constexpr int THREADS = 4, LINES = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t)
    workers.emplace_back([this, t] {
      // Odd threads write through the server and even ones straight to the main logger. Two of the
      // four are odd, so the server's file gets 2 * 500 = 1000 lines and the application log all
      // 2000. The "%0100d" prints a hundred zeros, giving long lines in which mixed-up writes
      // would break the patterns below.
      for (int n = 0; n < LINES; ++n)
        LoggingService::info(t % 2 ? m_uuid.c_str() : nullptr, "thread %d line %d %0100d", t, n, 0);
    });
  for (auto& worker : workers) worker.join();

  const auto lines = app_lines();
  EXPECT_EQ(lines.size(), std::size_t(THREADS * LINES));
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, APP_LINE)) << line;
  const auto server_lines = split_lines(server()->recent(-1));
  EXPECT_EQ(server_lines.size(), std::size_t(THREADS / 2 * LINES));
  for (const auto& line : server_lines) ASSERT_TRUE(std::regex_match(line, SERVER_LINE)) << line;
}

TEST(LoggingServiceDeathTest, CallsBeforeInitializeAreDropped) {
  // A fresh process, in which nothing has initialised the service yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code names the outcome: 2 if a temporary file was created for the early server, 1 if
  // a manager exists, and 0 if the calls, shutdown() included, left nothing behind.
  EXPECT_EXIT(
      {
        LoggingService::info(nullptr, "dropped %d", 1);
        LoggingService::error("early-server-uuid", "dropped %s", "too");
        LoggingService::shutdown();
        Glib::Dir dir(g_get_tmp_dir());
        for (const std::string name : dir)
          if (name.rfind("Orvandel-early-server-uuid-", 0) == 0) std::exit(2);
        std::exit(LoggingService::get_manager() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LoggingServiceDeathTest, AMissingLogManagerIsFatal) {
  // A fresh process, so that no earlier test has registered the manager.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Services is ready but ILogManager is not registered, so initialize() finds no manager. The
  // process must die with this text in its error output; dying for another reason would not match.
  EXPECT_DEATH(
      {
        Services::initialize();
        LoggingService::initialize(APP, LogLevel::PLAIN, g_get_tmp_dir(), 1048576);
      },
      "null != s_Log_manager");
}

}  // namespace
}  // namespace logging_service_test
