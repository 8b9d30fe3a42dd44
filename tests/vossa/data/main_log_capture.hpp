#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "tests/support/main_loop.hpp"
#include "vossa/contracts/log/ilog_manager.hpp"
#include "vossa/contracts/log/ilogger.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/log/delegate_handler.hpp"

namespace orvandel::tests::data {

// The lines written on the application's main logger while it lives (start it after the logging
// service). Lines are markup: "->" reads "-&gt;".
class MainLogCapture {
public:
  MainLogCapture() {
    m_handler = vossa::supports::log::DelegateHandler::create();
    m_handler->initialize([this](const std::string& line) { m_lines += line; });
    vossa::foundation::LoggingService::get_manager()->get_main()->append_handler(m_handler);
  }
  ~MainLogCapture() {
    vossa::foundation::LoggingService::get_manager()->get_main()->delete_handler(m_handler);
    m_handler->close();
  }
  MainLogCapture(const MainLogCapture&) = delete;
  MainLogCapture& operator=(const MainLogCapture&) = delete;

  // The lines since the last call.
  std::string take() {
    iterate_for(std::chrono::milliseconds(50));
    return std::exchange(m_lines, std::string());
  }

private:
  std::shared_ptr<vossa::supports::log::DelegateHandler> m_handler;
  std::string m_lines;
};

}  // namespace orvandel::tests::data
