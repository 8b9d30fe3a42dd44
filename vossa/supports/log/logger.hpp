#pragma once

#include <mutex>

#include "marnel/core/object.hpp"
#include "vossa/contracts/log/ilogger.hpp"

namespace orvandel::vossa::supports::log {

// A uuid, a server tag, a display name and the handlers every message goes to. Its lock guards the
// handler set and the tags; handlers are called with it held.
class Logger : public model::core::Object, public contracts::log::ILogger {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Logger> create(std::string_view uuid);
  explicit Logger(std::string_view uuid);

  void initialize(std::string_view server, std::string_view name) override;
  void close() override;
  void append_handler(const std::shared_ptr<contracts::log::ILogHandler>& handler) override;
  void delete_handler(const std::shared_ptr<contracts::log::ILogHandler>& handler) override;
  void remove_handler_all() override;
  Handlers get_handlers() const override;
  std::string recent(std::int64_t limit) override;

  void publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
               std::string_view message) override;

  const std::string& get_uuid() const override { return m_uuid; }
  std::string get_name() const override;
  std::string get_server() const override;

private:
  const std::string m_uuid;
  std::string m_name;
  std::string m_server;
  Handlers m_handlers;
  mutable std::recursive_mutex m_mutex;
};

}  // namespace orvandel::vossa::supports::log
