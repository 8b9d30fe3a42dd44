#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/server_fixture.hpp"

namespace orvandel::tests {

// A TCP relay on 127.0.0.1 in front of a server, which can be made to stop answering: once stalled
// it relays nothing more either way and holds every connection open, new ones included, as a
// server does whose process was stopped (the system still keeps its sockets). It can also cut one
// connection as a network does, at the first packet from the client that holds a given text.
class StallProxy {
public:
  StallProxy(const std::string& host, unsigned port);
  ~StallProxy();
  StallProxy(const StallProxy&) = delete;
  StallProxy& operator=(const StallProxy&) = delete;

  unsigned port() const { return m_port; }
  // `account` reached through this relay.
  ServerAccount in_front_of(ServerAccount account) const {
    account.host = "127.0.0.1";
    account.port = m_port;
    return account;
  }
  void stall() { m_stalled = true; }
  // Cuts the connection whose client next sends `text` (once): with `deliver`, the server gets the
  // packet and only its answer is lost; without, the server never gets it. With `refuse`, the relay
  // refuses new connections from the cut on, as a server gone from the network does.
  void cut_at(const std::string& text, bool deliver, bool refuse = false);
  // Whether the cut asked for has happened.
  bool get_cut() const { return m_cut; }
  // Holds back the packet from the client that next holds `text`, and what that client sends after
  // it, until release(): a statement sent that the server has not got yet.
  void hold_at(const std::string& text);
  // Whether such a packet is held.
  bool get_holding() const { return m_holding; }
  void release() { m_release = true; }
  // Takes new connections again on the same port after a refusing cut; true once it listens.
  bool accept_again();

private:
  void run();
  // Ends the cut: refuses new connections when asked to.
  void cut();

  std::string m_host;
  unsigned m_target;
  // Replaced from the relay's thread and from accept_again under m_lock.
  int m_listener = -1;
  unsigned m_port = 0;
  std::atomic<bool> m_stalled{false};
  std::mutex m_lock;
  std::string m_cut_text;
  bool m_deliver = false;
  bool m_refuse = false;
  std::atomic<bool> m_cut{false};
  std::string m_hold_text;
  std::atomic<bool> m_holding{false};
  std::atomic<bool> m_release{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace orvandel::tests
