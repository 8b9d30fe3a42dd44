#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glib.h>

#include "vossa/contracts/log/log_level.hpp"

namespace orvandel::vossa::contracts::log {
class ILogManager;
}

namespace orvandel::vossa::foundation {

// The one entry point for logging, callable from any thread. A call names its level by the
// operation, a server uuid (nullptr: the application logger) and a printf-style message; a server's
// message is written to that server's logger (created on first use) and to the application log
// tagged with the server's tag and name. Messages before initialize and after shutdown are dropped.
// All logging in the process is serialised by one recursive lock.
class LoggingService {
public:
  LoggingService() = delete;

  // Fetches the ILogManager from the service container (a missing registration stops the program)
  // and initialises it; `max_size` is the slice size in bytes.
  static void initialize(const std::string& uuid_default, contracts::log::LogLevel level,
                         const std::string& log_file_dir, std::int64_t max_size);
  // Closes every logger; later messages are dropped until the next initialize.
  static void shutdown();
  // The log manager; null before initialize.
  static std::shared_ptr<contracts::log::ILogManager> get_manager();

  // RISKY
  static void error(const char* uuid, const char* format, ...) G_GNUC_PRINTF(2, 3);
  static void critical(const char* uuid, const char* format, ...) G_GNUC_PRINTF(2, 3);
  static void warning(const char* uuid, const char* format, ...) G_GNUC_PRINTF(2, 3);
  // PLAIN
  static void message(const char* uuid, const char* format, ...) G_GNUC_PRINTF(2, 3);
  static void info(const char* uuid, const char* format, ...) G_GNUC_PRINTF(2, 3);
  // DEBUG
  static void debug(const char* uuid, const char* format, ...) G_GNUC_PRINTF(2, 3);

  // The same operations for a text that is written as it is (no format expansion).
  static void error(const char* uuid, const std::string& text);
  static void critical(const char* uuid, const std::string& text);
  static void warning(const char* uuid, const std::string& text);
  static void message(const char* uuid, const std::string& text);
  static void info(const char* uuid, const std::string& text);
  static void debug(const char* uuid, const std::string& text);
};

}  // namespace orvandel::vossa::foundation
