#pragma once

#include <atomic>

#include "marnel/core/object.hpp"
#include "vossa/contracts/log/iformatter.hpp"
#include "vossa/contracts/log/ilog_handler.hpp"

namespace orvandel::vossa::supports::log {

// The properties every handler shares: "formatter" and "threshold" (PLAIN at creation). Both may be
// changed on one thread while another publishes.
class LogHandlerBase : public model::core::Object, public contracts::log::ILogHandler {
  ORVANDEL_OBJECT_CLASS
public:
  std::shared_ptr<contracts::log::IFormatter> get_formatter() const override { return m_formatter.load(); }
  void set_formatter(std::shared_ptr<contracts::log::IFormatter> formatter) override {
    m_formatter.store(std::move(formatter));
  }
  contracts::log::LogLevel get_threshold() const override { return m_threshold.load(std::memory_order_relaxed); }
  void set_threshold(contracts::log::LogLevel threshold) override {
    m_threshold.store(threshold, std::memory_order_relaxed);
  }

protected:
  explicit LogHandlerBase(std::shared_ptr<contracts::log::IFormatter> formatter) : m_formatter(std::move(formatter)) {}

  bool admits(contracts::log::LogLevel level) const { return get_threshold() >= level; }

  // Writes all of `text` to `fd`; 0, or the errno of the failed write.
  static int write_all(int fd, std::string_view text);
  // A kept line buffer that one huge message (a whole script) grew is given back.
  static void trim_line_buffer(std::string& line) {
    if (line.capacity() > 65536) std::string().swap(line);
  }

private:
  std::atomic<std::shared_ptr<contracts::log::IFormatter>> m_formatter;
  std::atomic<contracts::log::LogLevel> m_threshold{contracts::log::LogLevel::PLAIN};
};

}  // namespace orvandel::vossa::supports::log
