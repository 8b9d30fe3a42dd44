/*
 * Passes admitted messages to the GLib log with a severity chosen from their level, leaving out
 * server and name. It holds no file or buffer, so recent returns an empty string and close changes
 * nothing.
 */
#include "vossa/supports/log/glib_log_handler.hpp"

#include <glib.h>

#include "vossa/supports/log/default_formatter.hpp"

namespace orvandel::vossa::supports::log {

using contracts::log::LogLevel;

const model::core::ClassInfo& GLibLogHandler::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<GLibLogHandler, LogHandlerBase>("OrvandelVossaSupportsLogGLibLogHandler").build();
  return info;
}

std::shared_ptr<GLibLogHandler> GLibLogHandler::create() { return std::make_shared<GLibLogHandler>(); }

GLibLogHandler::GLibLogHandler() : LogHandlerBase(DefaultFormatter::create()) {}

void GLibLogHandler::publish(LogLevel level, std::string_view, std::string_view, std::string_view message) {
  if (!admits(level)) return;
  // The view need not end in a null byte, so its length goes with it; the fixed format also keeps
  // percent signs in the message literal.
  const int length = static_cast<int>(message.size());
  switch (level) {
    case LogLevel::RISKY: g_warning("%.*s", length, message.data()); break;
    case LogLevel::PLAIN: g_message("%.*s", length, message.data()); break;
    case LogLevel::DEBUG: g_debug("%.*s", length, message.data()); break;
  }
}

std::string GLibLogHandler::recent(std::int64_t) { return {}; }

void GLibLogHandler::close() {}

}  // namespace orvandel::vossa::supports::log
