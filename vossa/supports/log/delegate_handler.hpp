#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "marnel/core/c_handle.hpp"
#include "vossa/supports/log/log_handler_base.hpp"

struct _GSource;

namespace orvandel::vossa::supports::log {

// Feeds a live log pane: each message becomes one markup line
// "%s   <span foreground=\"%s\">%s</span>\n" (time with milliseconds, the level's colour, the
// escaped text) handed to a callback on the main loop, in publication order. Lines are made on the
// logging thread; a main-loop source of priority 200 delivers them from initialize until close.
class DelegateHandler : public LogHandlerBase {
  ORVANDEL_OBJECT_CLASS
public:
  // Receives one line, lent for the call, on the main thread. It must not log.
  using Callback = std::function<void(const std::string& line)>;

  static std::shared_ptr<DelegateHandler> create();
  DelegateHandler();
  ~DelegateHandler() override;

  // Binds the callback and installs the delivering source, which keeps the handler alive until
  // close.
  void initialize(Callback callback);

  // Server and name are not written.
  void publish(contracts::log::LogLevel level, std::string_view server, std::string_view name,
               std::string_view message) override;
  // Empty: the handler keeps no text.
  std::string recent(std::int64_t limit) override;
  // Removes the source and drops the lines not yet delivered; later messages are dropped too.
  void close() override;

private:
  void deliver();

  std::recursive_mutex m_mutex;  // guards the queue and the source pointer
  std::deque<std::string> m_queue;
  model::core::SourceHandle m_source;
  std::atomic<bool> m_open{false};
  Callback m_callback;  // main thread only
};

}  // namespace orvandel::vossa::supports::log
