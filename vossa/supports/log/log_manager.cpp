/*
 * Keeps loggers by uuid in a map guarded by a mutex and gives new ones their file handler.
 * initialize builds the application logger, held both in the map and in m_main, and adds a slice
 * file; open finds a logger or builds one with a temporary file. close and shutdown take loggers
 * out of the map and close them, which drops their handlers, so a pointer kept by a caller then
 * writes nowhere until a handler is appended.
 */
#include "vossa/supports/log/log_manager.hpp"

#include <cerrno>

#include <sys/stat.h>

#include <glib.h>

#include <glib/gstdio.h>
#include <glibmm/error.h>

#include "vossa/supports/log/logger.hpp"
#include "vossa/supports/log/slice_file_log_handler.hpp"
#include "vossa/supports/log/temp_file_log_handler.hpp"

namespace orvandel::vossa::supports::log {

using contracts::log::ILogger;
using contracts::log::LogLevel;

const model::core::ClassInfo& LogManager::class_info() {
  static const model::core::ClassInfo info = model::core::ClassBuilder<LogManager>("OrvandelVossaSupportsLogLogManager")
                                                 .property("main", &LogManager::get_main)
                                                 .build();
  return info;
}

std::shared_ptr<LogManager> LogManager::create() { return std::make_shared<LogManager>(); }

LogManager::LogManager() = default;
LogManager::~LogManager() = default;

void LogManager::initialize(const std::string& uuid_default, LogLevel level, const std::string& log_file_dir,
                            std::int64_t max_size) {
  auto main = Logger::create(uuid_default);
  main->initialize("SYS", "SYS");
  {
    std::lock_guard lock(m_mutex);
    m_loggers.insert_or_assign(uuid_default, main);
    m_main = main;
  }

  // The logger is already registered, so a failure from here on leaves it in place without a file.
  // g_mkdir makes one level only: a missing parent folder fails here.
  if (!g_file_test(log_file_dir.c_str(), G_FILE_TEST_EXISTS) && g_mkdir(log_file_dir.c_str(), 0700) != 0) {
    g_warning("*** Failed creating FileHandler: %s\n", g_strerror(errno));
    return;
  }
  // A folder left by an older run may have been open to others: the logs carry SQL.
  GStatBuf folder;
  // Mode 0755 & 077 gives 055, so the folder is cut back to 0700; 0700 & 077 gives 0 and nothing
  // changes.
  if (g_stat(log_file_dir.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && (folder.st_mode & 077) != 0)
    g_chmod(log_file_dir.c_str(), 0700);
  auto handler = SliceFileLogHandler::create();
  try {
    handler->initialize(uuid_default, log_file_dir, max_size);
  } catch (const Glib::Error& error) {
    g_warning("*** Failed creating FileHandler: %s\n", error.what());
    return;
  }
  // Set before the handler joins the logger, so no message is filtered by the default PLAIN.
  handler->set_threshold(level);
  main->append_handler(handler);
}

std::shared_ptr<ILogger> LogManager::open(std::string_view uuid) {
  // Held from lookup to return, so two threads opening one uuid share one logger and one file.
  std::lock_guard lock(m_mutex);
  if (auto it = m_loggers.find(uuid); it != m_loggers.end()) return it->second;

  auto logger = Logger::create(uuid);
  m_loggers.emplace(std::string(uuid), logger);
  auto handler = TempFileLogHandler::create();
  handler->initialize(uuid);
  handler->set_threshold(LogLevel::PLAIN);
  logger->append_handler(handler);
  return logger;
}

void LogManager::close(std::string_view uuid) {
  std::lock_guard lock(m_mutex);
  auto it = m_loggers.find(uuid);
  if (it == m_loggers.end()) return;
  // Moved out first, since erasing the entry could destroy the logger before it is closed.
  auto logger = std::move(it->second);
  m_loggers.erase(it);
  logger->close();
}

void LogManager::shutdown() {
  std::lock_guard lock(m_mutex);
  for (const auto& [uuid, logger] : m_loggers) logger->close();
  m_loggers.clear();
}

std::shared_ptr<ILogger> LogManager::get_main() const {
  std::lock_guard lock(m_mutex);
  return m_main;
}

}  // namespace orvandel::vossa::supports::log
