#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace orvandel::tests {

// A TCP relay on 127.0.0.1 in front of a server, which can be made to stop answering: once stalled
// it relays nothing more either way and holds every connection open, new ones included, as a
// server does whose process was stopped (the system still keeps its sockets).
class StallProxy {
public:
  StallProxy(const std::string& host, unsigned port);
  ~StallProxy();
  StallProxy(const StallProxy&) = delete;
  StallProxy& operator=(const StallProxy&) = delete;

  unsigned port() const { return m_port; }
  void stall() { m_stalled = true; }

private:
  void run();

  std::string m_host;
  unsigned m_target;
  int m_listener = -1;
  unsigned m_port = 0;
  std::atomic<bool> m_stalled{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace orvandel::tests
