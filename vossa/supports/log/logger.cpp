/*
 * Fans each message out to a set of handlers in the order they were appended, with each handler
 * applying its own threshold. One recursive mutex covers the set and the tags, so threads publish
 * one at a time and a handler may call back into its logger on the same thread. After close the
 * set is empty and messages go nowhere until a handler is appended.
 */
#include "vossa/supports/log/logger.hpp"

#include <algorithm>

#include <glib.h>

#include "vossa/contracts/log/ilog_handler.hpp"
#include "vossa/supports/log/temp_file_log_handler.hpp"

namespace orvandel::vossa::supports::log {

using contracts::log::ILogHandler;
using contracts::log::LogLevel;

const model::core::ClassInfo& Logger::class_info() {
  static const model::core::ClassInfo info = model::core::ClassBuilder<Logger>("OrvandelVossaSupportsLogLogger")
                                                 .property("uuid", &Logger::get_uuid)
                                                 .property("name", &Logger::get_name)
                                                 .property("server", &Logger::get_server)
                                                 .build();
  return info;
}

std::shared_ptr<Logger> Logger::create(std::string_view uuid) { return std::make_shared<Logger>(uuid); }

Logger::Logger(std::string_view uuid) : m_uuid(uuid) {}

void Logger::initialize(std::string_view server, std::string_view name) {
  std::lock_guard lock(m_mutex);
  m_server = server;
  m_name = name;
}

void Logger::close() {
  std::lock_guard lock(m_mutex);
  for (const auto& handler : m_handlers) handler->close();
  m_handlers.clear();
}

void Logger::append_handler(const std::shared_ptr<ILogHandler>& handler) {
  // Null is reported on the GLib log and ignored; the string literal is always true and only adds
  // its text to that report.
  g_return_if_fail(handler != nullptr && "handler != NULL");
  std::lock_guard lock(m_mutex);
  // A handler appended twice is kept once, or each message would be written twice.
  if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end()) m_handlers.push_back(handler);
}

void Logger::delete_handler(const std::shared_ptr<ILogHandler>& handler) {
  g_return_if_fail(handler != nullptr && "handler != NULL");
  std::lock_guard lock(m_mutex);
  std::erase(m_handlers, handler);
}

void Logger::remove_handler_all() {
  std::lock_guard lock(m_mutex);
  // Unlike close, this only drops the references: a handler held elsewhere stays open.
  m_handlers.clear();
}

Logger::Handlers Logger::get_handlers() const {
  std::lock_guard lock(m_mutex);
  // Returns a copy, so the caller can walk it without the lock while the set changes.
  return m_handlers;
}

std::string Logger::recent(std::int64_t limit) {
  // The lock covers only the search for the first temporary-file handler. The shared pointer keeps
  // that handler alive while its file is read under its own lock, so publishers do not wait here
  // for the logger. Without such a handler, as with slices alone, the result is empty.
  std::shared_ptr<TempFileLogHandler> file;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& handler : m_handlers)
      if ((file = std::dynamic_pointer_cast<TempFileLogHandler>(handler))) break;
  }
  return file ? file->recent(limit) : std::string();
}

void Logger::publish(LogLevel level, std::string_view server, std::string_view name, std::string_view message) {
  std::lock_guard lock(m_mutex);
  // By index, holding each handler: a handler may leave the set while it publishes.
  for (std::size_t i = 0; i < m_handlers.size(); ++i) {
    auto handler = m_handlers[i];
    handler->publish(level, server, name, message);
  }
}

std::string Logger::get_name() const {
  std::lock_guard lock(m_mutex);
  return m_name;
}

std::string Logger::get_server() const {
  std::lock_guard lock(m_mutex);
  return m_server;
}

}  // namespace orvandel::vossa::supports::log
