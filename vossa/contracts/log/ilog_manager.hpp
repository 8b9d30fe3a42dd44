#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vossa/contracts/log/log_level.hpp"

namespace orvandel::vossa::contracts::log {

class ILogger;

// Owns the application logger, which writes the numbered log files, and one logger per server uuid,
// each writing a temporary file.
class ILogManager {
public:
  virtual ~ILogManager() = default;

  // Creates the application logger under `uuid_default` (also the prefix of the numbered files in
  // `log_file_dir`); its file handler's threshold is `level`; `max_size` is the slice size in bytes
  // (0 or less: one file that never rotates).
  virtual void initialize(const std::string& uuid_default, LogLevel level, const std::string& log_file_dir,
                          std::int64_t max_size) = 0;
  // The logger of `uuid`, created with a temporary-file handler on first use.
  virtual std::shared_ptr<ILogger> open(std::string_view uuid) = 0;
  // Closes and forgets the logger of `uuid`.
  virtual void close(std::string_view uuid) = 0;
  // Closes and forgets every logger.
  virtual void shutdown() = 0;
  // The application logger; null before initialize.
  virtual std::shared_ptr<ILogger> get_main() const = 0;
};

}  // namespace orvandel::vossa::contracts::log
