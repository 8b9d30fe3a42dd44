#pragma once

#include <map>
#include <mutex>

#include "marnel/core/object.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"

namespace orvandel::vossa::supports::log {

class Logger;

// The application logger, writing numbered slices, and one logger per server uuid, each writing a
// temporary file. Registered in the service container as the ILogManager.
class LogManager : public model::core::Object, public contracts::log::ILogManager {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<LogManager> create();
  LogManager();
  ~LogManager() override;

  void initialize(const std::string& uuid_default, contracts::log::LogLevel level, const std::string& log_file_dir,
                  std::int64_t max_size) override;
  std::shared_ptr<contracts::log::ILogger> open(std::string_view uuid) override;
  void close(std::string_view uuid) override;
  void shutdown() override;
  std::shared_ptr<contracts::log::ILogger> get_main() const override;

private:
  mutable std::recursive_mutex m_mutex;
  std::shared_ptr<Logger> m_main;
  std::map<std::string, std::shared_ptr<Logger>, std::less<>> m_loggers;
};

}  // namespace orvandel::vossa::supports::log
