/*
 * Follows a message from the Logger through its handlers, then looks at the temporary file handler
 * and at the LogManager that hands out loggers by uuid. An in-memory handler stands at the end of
 * the chain where dispatch and closing are tested; the other tests use real files and delete them
 * at the end. A closed logger or handler is still queried in several tests, so objects must stay
 * usable after close() even though they write nothing more.
 */
#include <gtest/gtest.h>

#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/contracts/log/ilog_handler.hpp"
#include "vossa/supports/log/log_manager.hpp"
#include "vossa/supports/log/logger.hpp"
#include "vossa/supports/log/temp_file_log_handler.hpp"

namespace logger_test {
namespace {

using orvandel::tests::ScratchFolder;
using orvandel::tests::split_lines;
using orvandel::vossa::contracts::log::IFormatter;
using orvandel::vossa::contracts::log::ILogHandler;
using orvandel::vossa::contracts::log::LogLevel;
using namespace orvandel::vossa::supports::log;

// Records what reaches it.
class RecordingHandler : public ILogHandler {
public:
  // Fields are joined with bars, so one string comparison covers level, tags and text, as in
  // "risky|MySQL|Prod|e 1".
  void publish(LogLevel level, std::string_view server, std::string_view name, std::string_view message) override {
    lines.push_back(to_string(level) + "|" + std::string(server) + "|" + std::string(name) + "|" +
                    std::string(message));
  }
  // A recognisable text, so that a Logger wrongly taking its recent lines from this handler would
  // be noticed.
  std::string recent(std::int64_t) override { return "recorded"; }
  // Counts calls instead of setting a flag, which lets a test detect a second close.
  void close() override { ++closed; }
  std::shared_ptr<IFormatter> get_formatter() const override { return nullptr; }
  void set_formatter(std::shared_ptr<IFormatter>) override {}
  // DEBUG is the most verbose level, so this handler gives no reason to withhold a message.
  LogLevel get_threshold() const override { return LogLevel::DEBUG; }
  void set_threshold(LogLevel) override {}

  std::vector<std::string> lines;
  int closed = 0;
};

TEST(Logger, DispatchesEveryLevelToEachHandlerOnce) {
  auto logger = Logger::create("uuid-1");
  auto first = std::make_shared<RecordingHandler>();
  auto second = std::make_shared<RecordingHandler>();
  logger->append_handler(first);
  // Appending the same handler again must have no effect; otherwise each line would be recorded
  // twice and the handler count would be three.
  logger->append_handler(first);
  logger->append_handler(second);

  logger->error("MySQL", "Prod", "e 1");
  logger->critical("MySQL", "Prod", "c 2");
  logger->warning("MySQL", "Prod", "w 3");
  logger->message("MySQL", "Prod", "m 4");
  logger->info("MySQL", "Prod", "i 5");
  logger->debug("MySQL", "Prod", "d 6");

  // Six methods map onto three levels: error, critical and warning become risky, message and info
  // become plain, and debug stays debug.
  const std::vector<std::string> expected = {
      "risky|MySQL|Prod|e 1", "risky|MySQL|Prod|c 2", "risky|MySQL|Prod|w 3",
      "plain|MySQL|Prod|m 4", "plain|MySQL|Prod|i 5", "debug|MySQL|Prod|d 6",
  };
  EXPECT_EQ(first->lines, expected);
  EXPECT_EQ(second->lines, expected);
  EXPECT_EQ(logger->get_handlers().size(), 2u);
}

TEST(Logger, DeletingKeepsTheHandlerOpenAndClosingClosesTheRest) {
  auto logger = Logger::create("uuid-1");
  auto kept = std::make_shared<RecordingHandler>();
  auto deleted = std::make_shared<RecordingHandler>();
  logger->append_handler(kept);
  logger->append_handler(deleted);
  // Deleting detaches the handler without closing it, so its owner can go on using it.
  // Logger::close() below both closes and detaches.
  logger->delete_handler(deleted);
  logger->info("S", "N", "after delete");
  EXPECT_TRUE(deleted->lines.empty());
  EXPECT_EQ(deleted->closed, 0);

  logger->close();
  EXPECT_EQ(kept->closed, 1);
  EXPECT_TRUE(logger->get_handlers().empty());
  logger->info("S", "N", "after close");
  EXPECT_EQ(kept->lines.size(), 1u);

  logger->append_handler(kept);
  logger->remove_handler_all();
  // The count is still the 1 from the earlier close(): remove_handler_all() detaches like
  // delete_handler() and closes nothing.
  EXPECT_EQ(kept->closed, 1);
  EXPECT_TRUE(logger->get_handlers().empty());
}

TEST(Logger, RecentIsTheTemporaryFileText) {
  auto logger = Logger::create("uuid-1");
  logger->append_handler(std::make_shared<RecordingHandler>());
  // With no temporary file handler attached the result is empty, although the recording handler
  // could offer "recorded".
  EXPECT_EQ(logger->recent(-1), "");

  auto file = TempFileLogHandler::create();
  file->initialize("logger-test");
  logger->append_handler(file);
  logger->info("S", "N", "kept");
  EXPECT_EQ(split_lines(logger->recent(-1)).size(), 1u);
  logger->close();
  // The path is still available after the logger has closed the handler.
  g_remove(file->get_path().c_str());
}

TEST(Logger, TagsAndProperties) {
  auto logger = Logger::create("uuid-1");
  EXPECT_EQ(logger->get_server(), "");
  logger->initialize("MySQL", "Prod");
  EXPECT_EQ(logger->get_uuid(), "uuid-1");
  // The tags set by initialize() can also be read as GObject properties.
  EXPECT_EQ(logger->get_property("server").get_string(), "MySQL");
  EXPECT_EQ(logger->get_property("name").get_string(), "Prod");
}

// Writes with each threshold one message of each level: a handler writes what is at most as
// verbose as its threshold.
TEST(TempFileLogHandler, ThresholdAdmitsLevelsUpToItself) {
  const std::pair<LogLevel, std::vector<std::string>> cases[] = {
      {LogLevel::RISKY, {"risky"}},
      {LogLevel::PLAIN, {"risky", "plain"}},
      {LogLevel::DEBUG, {"risky", "plain", "debug"}},
  };
  for (const auto& [threshold, expected] : cases) {
    auto handler = TempFileLogHandler::create();
    // PLAIN is the threshold before one is set, which is why it is checked ahead of
    // set_threshold().
    EXPECT_EQ(handler->get_threshold(), LogLevel::PLAIN);
    handler->initialize("threshold-test");
    handler->set_threshold(threshold);
    for (auto level : {LogLevel::RISKY, LogLevel::PLAIN, LogLevel::DEBUG})
      handler->publish(level, "S", "N", to_string(level));
    std::vector<std::string> written;
    // Skips the time prefix: "09:05:03.007" is 12 characters and the space after it makes 13.
    for (const auto& line : split_lines(handler->recent(-1))) written.push_back(line.substr(13));
    EXPECT_EQ(written, expected);
    handler->close();
    g_remove(handler->get_path().c_str());
  }
}

TEST(TempFileLogHandler, FileIsPrivateAndNamedAfterTheServer) {
  auto handler = TempFileLogHandler::create();
  // A server name with path separators must not lead out of the temporary folder; each slash
  // becomes an underscore, giving ".._a_b".
  handler->initialize("../a/b");
  const std::string path = handler->get_path();
  // Building a path and taking its folder normalises the temporary folder's name, for instance
  // when it ends in a slash.
  EXPECT_EQ(Glib::path_get_dirname(path), Glib::path_get_dirname(Glib::build_filename(g_get_tmp_dir(), "x")));
  const std::string base = Glib::path_get_basename(path);
  EXPECT_EQ(base.rfind("Orvandel-.._a_b-", 0), 0u) << base;
  // Six characters that differ from file to file take the place of the X's, so the length can be
  // checked but not the full name.
  EXPECT_EQ(base.size(), std::string("Orvandel-.._a_b-XXXXXX.log").size());
  GStatBuf info;
  ASSERT_EQ(g_stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  handler->close();
  EXPECT_EQ(handler->recent(-1), "");
  // Even a RISKY message is ignored once the handler is closed, and the file is expected to read
  // as empty afterwards.
  handler->publish(LogLevel::RISKY, "S", "N", "after close");
  EXPECT_EQ(ScratchFolder::read_file(path), "");
  g_remove(path.c_str());
}

TEST(LogManager, OpensOneLoggerPerUuid) {
  ScratchFolder folder;
  auto manager = LogManager::create();
  manager->initialize("Orvandel MySQL AI", LogLevel::PLAIN, folder.path(), 1048576);
  auto main = manager->get_main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->get_server(), "SYS");
  EXPECT_EQ(main->get_name(), "SYS");
  // The application name doubles as the main logger's uuid. Opening it must return the existing
  // logger and must not add a second handler, hence the count of one below.
  EXPECT_EQ(manager->open("Orvandel MySQL AI"), main);
  EXPECT_EQ(main->get_handlers().size(), 1u);

  auto server = manager->open("manager-test-uuid");
  EXPECT_EQ(manager->open("manager-test-uuid"), server);
  ASSERT_EQ(server->get_handlers().size(), 1u);
  auto file = std::dynamic_pointer_cast<TempFileLogHandler>(server->get_handlers()[0]);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->get_threshold(), LogLevel::PLAIN);

  // Closing an unknown uuid is expected to do nothing.
  manager->close("no such uuid");
  manager->close("manager-test-uuid");
  EXPECT_TRUE(server->get_handlers().empty());
  auto reopened = manager->open("manager-test-uuid");
  // The test still holds the old logger, so its address cannot be reused and a different pointer
  // does mean a new logger.
  EXPECT_NE(reopened, server);
  auto second_file = std::dynamic_pointer_cast<TempFileLogHandler>(reopened->get_handlers()[0]);
  EXPECT_NE(second_file->get_path(), file->get_path());

  manager->shutdown();
  // After shutdown the main logger can still be obtained, but it has no handlers left and so
  // writes nowhere.
  EXPECT_EQ(manager->get_main(), main);
  EXPECT_TRUE(main->get_handlers().empty());
  g_remove(file->get_path().c_str());
  g_remove(second_file->get_path().c_str());
}

TEST(LogManager, WithoutALogFolderOnlyServerLoggersWrite) {
  ScratchFolder folder;
  auto manager = LogManager::create();
  // The parent "missing" does not exist, so the log folder cannot be made by creating its last
  // component alone. The main logger must then exist without a handler, while server loggers go on
  // writing to the system's temporary folder.
  manager->initialize("Orvandel MySQL AI", LogLevel::PLAIN, folder.file("missing/logs"), 1048576);
  ASSERT_NE(manager->get_main(), nullptr);
  EXPECT_TRUE(manager->get_main()->get_handlers().empty());

  auto server = manager->open("manager-test-uuid-2");
  server->info("S", "N", "still written");
  EXPECT_EQ(split_lines(server->recent(-1)).size(), 1u);
  auto path = std::dynamic_pointer_cast<TempFileLogHandler>(server->get_handlers()[0])->get_path();
  manager->shutdown();
  g_remove(path.c_str());
}

TEST(LogManager, CreatesTheLogFolder) {
  ScratchFolder folder;
  auto manager = LogManager::create();
  // Here the parent exists and "logs" itself is missing, which the manager is expected to create.
  manager->initialize("Orvandel MySQL AI", LogLevel::PLAIN, folder.file("logs"), 1048576);
  manager->get_main()->info("SYS", "SYS", "first");
  manager->shutdown();
  EXPECT_NE(
      ScratchFolder::read_file(Glib::build_filename(folder.file("logs"), "Orvandel MySQL AI-000.log")).find("first"),
      std::string::npos);
  // The file goes first because g_rmdir() needs an empty folder, and ScratchFolder would not look
  // inside it.
  g_remove(Glib::build_filename(folder.file("logs"), "Orvandel MySQL AI-000.log").c_str());
  g_rmdir(folder.file("logs").c_str());
}

}  // namespace
}  // namespace logger_test
