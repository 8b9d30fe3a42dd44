/*
 * Sends each message to the application logger and, for a call that names another server, to that
 * server's logger too. The operations made by the macro end in publish, the printf forms by way of
 * publish_format, and publish calls the ILogger member function it was handed. One State holds the
 * manager, the running flag and the lock under which both are read and changed. Text passes only
 * while running is set, from initialize until shutdown.
 */
#include "vossa/foundation/logging_service.hpp"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::vossa::foundation {

using contracts::log::ILogger;
using contracts::log::ILogManager;

namespace {

using Operation = void (ILogger::*)(std::string_view, std::string_view, std::string_view);

struct State {
  // Recursive, so a logger that logs again on the same thread while publish holds the lock does
  // not deadlock.
  std::recursive_mutex mutex;
  std::shared_ptr<ILogManager> manager;
  bool running = false;
};

// Never destroyed: code that runs at exit may still log.
State& state() {
  static State* s = new State;
  return *s;
}

void publish(Operation operation, const char* uuid, std::string_view text) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.running) return;
  auto main = s.manager->get_main();
  if (!main) return;

  // A server's line carries that server's tags in both logs.
  if (uuid && main->get_uuid() != uuid) {
    // The main logger's own uuid skips this branch, so its line is not written twice. When open
    // gives no logger, the text still reaches the main log, under the main logger's tags.
    if (auto logger = s.manager->open(uuid)) {
      const std::string server = logger->get_server();
      const std::string name = logger->get_name();
      ((*logger).*operation)(server, name, text);
      ((*main).*operation)(server, name, text);
      return;
    }
  }
  ((*main).*operation)(main->get_server(), main->get_name(), text);
}

// Expands the message once; every handler receives the same text.
void publish_format(Operation operation, const char* uuid, const char* format, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  // The first pass uses up the copy, which leaves args unread for the second pass below.
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return;
  // The length leaves out the terminator: 511 characters fit, 512 take the larger buffer.
  if (static_cast<std::size_t>(length) < sizeof small) {
    publish(operation, uuid, std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::string large(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(large.data(), large.size() + 1, format, args);
  publish(operation, uuid, large);
}

}  // namespace

void LoggingService::initialize(const std::string& uuid_default, contracts::log::LogLevel level,
                                const std::string& log_file_dir, std::int64_t max_size) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The manager outlives shutdown, so a later initialize starts the same one again.
  if (!s.manager) {
    s.manager = Services::get<ILogManager>();
    if (!s.manager) g_error("assertion failed: (null != s_Log_manager)");
  }
  s.manager->initialize(uuid_default, level, log_file_dir, max_size);
  s.running = true;
}

void LoggingService::shutdown() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.manager) return;
  s.running = false;
  s.manager->shutdown();
}

std::shared_ptr<ILogManager> LoggingService::get_manager() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.manager;
}

#define ORVANDEL_LOGGING_OPERATION(op)                                 \
  void LoggingService::op(const char* uuid, const char* format, ...) { \
    g_return_if_fail(format != nullptr);                               \
    va_list args;                                                      \
    va_start(args, format);                                            \
    publish_format(&ILogger::op, uuid, format, args);                  \
    va_end(args);                                                      \
  }                                                                    \
  void LoggingService::op(const char* uuid, const std::string& text) { publish(&ILogger::op, uuid, text); }

ORVANDEL_LOGGING_OPERATION(error)
ORVANDEL_LOGGING_OPERATION(critical)
ORVANDEL_LOGGING_OPERATION(warning)
ORVANDEL_LOGGING_OPERATION(message)
ORVANDEL_LOGGING_OPERATION(info)
ORVANDEL_LOGGING_OPERATION(debug)

#undef ORVANDEL_LOGGING_OPERATION

}  // namespace orvandel::vossa::foundation
