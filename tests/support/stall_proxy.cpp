/*
 * Relays TCP connections from one background thread, which polls the listener and both sockets of
 * every pair. The test's thread steers it through atomic flags and through texts guarded by
 * m_lock, which the relay looks for in what clients send. A match holds a connection's data back
 * or cuts it, and the outcome is published in flags the test can poll.
 */
#include "tests/support/stall_proxy.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvandel::tests {

namespace {

int connect_to(const std::string& host, unsigned port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // Tries each resolved address in turn and stops at the first that connects; `fd` is back at -1
  // after a failure.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

bool send_all(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process. A send may take just part of the data, hence the loop.
    const ssize_t sent = send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= sent;
  }
  return true;
}

// A socket listening on 127.0.0.1:`port` (0: any free port, put into `port`); -1 when it cannot.
int listen_on(unsigned& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  // Reads back the port the system chose when 0 was asked for.
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace

StallProxy::StallProxy(const std::string& host, unsigned port) : m_host(host), m_target(port) {
  // Listening starts before the thread does, so port() is valid and clients can connect as soon as
  // the constructor returns.
  m_listener = listen_on(m_port);
  if (m_listener < 0) throw std::runtime_error("the proxy cannot listen");
  m_thread = std::thread([this] { run(); });
}

StallProxy::~StallProxy() {
  m_stop = true;
  // The thread sees the flag after at most one poll timeout when idle; joining first ensures that
  // it no longer uses the listener closed next.
  m_thread.join();
  if (m_listener >= 0) close(m_listener);
}

void StallProxy::cut_at(const std::string& text, bool deliver, bool refuse) {
  std::lock_guard lock(m_lock);
  m_cut_text = text;
  m_deliver = deliver;
  m_refuse = refuse;
  // Rearming clears the result of an earlier cut, so get_cut() speaks of this request.
  m_cut = false;
}

void StallProxy::hold_at(const std::string& text) {
  std::lock_guard lock(m_lock);
  m_hold_text = text;
  m_release = false;
}

bool StallProxy::accept_again() {
  std::lock_guard lock(m_lock);
  // m_port still holds the number from the first listen, so clients find the relay where it was.
  if (m_listener < 0) m_listener = listen_on(m_port);
  return m_listener >= 0;
}

// Takes m_lock itself, so callers must not hold it: the mutex is not recursive.
void StallProxy::cut() {
  std::lock_guard lock(m_lock);
  if (m_refuse && m_listener >= 0) {
    close(m_listener);
    m_listener = -1;
  }
  // Set last, so that whoever sees the cut also finds new connections already refused.
  m_cut = true;
}

void StallProxy::run() {
  struct Pair {
    int client;
    int server;
    // The client's packet went to the server; its answer goes nowhere.
    bool cutting = false;
    // What the client sent from the held packet on, not relayed yet.
    bool holding = false;
    std::string held;
  };
  std::vector<Pair> pairs;
  std::vector<int> held;
  while (!m_stop) {
    // Read once a round, because the layout of `watched` and the handling of its results must
    // agree on it.
    const bool stalled = m_stalled;
    int listener = -1;
    {
      std::lock_guard lock(m_lock);
      listener = m_listener;
    }
    // Flushed before anything new is read, so the held bytes keep their place ahead of what the
    // client sends later.
    if (m_release)
      for (auto& pair : pairs)
        if (pair.holding) {
          // A failed send shows as the pair's hang-up below.
          send_all(pair.server, pair.held.data(), static_cast<ssize_t>(pair.held.size()));
          pair.held.clear();
          pair.holding = false;
        }
    // The listener is entry 0 and pair i takes entries 1 + 2i and 2 + 2i. After a refusing cut the
    // listener is -1, which poll ignores.
    std::vector<pollfd> watched{{listener, POLLIN, 0}};
    if (!stalled)
      for (const auto& pair : pairs) {
        watched.push_back({pair.client, POLLIN, 0});
        watched.push_back({pair.server, POLLIN, 0});
      }
    // The 20 ms timeout bounds how long an idle round takes to notice a flag set by the test.
    if (poll(watched.data(), watched.size(), 20) <= 0) continue;
    // Only the pairs that were watched have answers in `watched`; a pair accepted now joins after.
    std::vector<Pair> open;
    if (watched[0].revents & POLLIN) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int server = stalled ? -1 : connect_to(m_host, m_target);
        if (server >= 0) open.push_back({client, server, false, false, {}});
        else held.push_back(client);
      }
    }
    if (stalled) {
      pairs.insert(pairs.end(), open.begin(), open.end());
      continue;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      bool alive = true;
      for (int side = 0; side < 2 && alive; ++side) {
        // For pair 1, side 1 (the server) is entry 1 + 2 + 1 = 4.
        const pollfd& from = watched[1 + 2 * i + side];
        if (!(from.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const int to = side == 0 ? pairs[i].server : pairs[i].client;
        char buffer[16384];
        const ssize_t got = recv(from.fd, buffer, sizeof buffer, 0);
        // The server has answered the packet that was let through, which shows it got it; the
        // answer is dropped and the pair closed.
        if (got > 0 && side == 1 && pairs[i].cutting) {
          alive = false;
          cut();
          continue;
        }
        if (got > 0 && side == 0) {
          std::unique_lock lock(m_lock);
          // The text is matched within a single read, so it must arrive whole in one.
          if (!m_hold_text.empty() && std::string_view(buffer, got).find(m_hold_text) != std::string_view::npos) {
            // Clearing the text disarms the request, so a later packet with the same text passes.
            m_hold_text.clear();
            m_holding = true;
            pairs[i].holding = true;
          }
          if (pairs[i].holding) {
            pairs[i].held.append(buffer, static_cast<std::size_t>(got));
            // Held data skips the check for a cut below, and is not checked again when released.
            continue;
          }
          if (!m_cut_text.empty() && std::string_view(buffer, got).find(m_cut_text) != std::string_view::npos) {
            m_cut_text.clear();
            if (!m_deliver) {
              // cut() locks the same mutex, so it must be free by then.
              lock.unlock();
              alive = false;
              cut();
              continue;
            }
            // The packet still goes on to the server below; the connection ends when the answer
            // arrives.
            pairs[i].cutting = true;
          }
        }
        // A read of 0 means that side closed; this, an error or a failed send ends the whole pair.
        alive = got > 0 && send_all(to, buffer, got);
      }
      if (alive) {
        open.push_back(pairs[i]);
      } else {
        close(pairs[i].client);
        close(pairs[i].server);
      }
    }
    // Keeps the surviving pairs and those accepted in this round, which are watched from the next
    // one.
    pairs.swap(open);
  }
  for (const auto& pair : pairs) {
    close(pair.client);
    close(pair.server);
  }
  for (int fd : held) close(fd);
}

}  // namespace orvandel::tests
