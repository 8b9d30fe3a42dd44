#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace orvandel::vossa::helpers {

// Work handed from a producing thread to a consuming one, at most `capacity` items waiting, so that
// the producer never runs far ahead; consumed items may come back as spares, so that their buffers
// are reused rather than made anew for every item.
template <class T> class HandOff {
public:
  explicit HandOff(std::size_t capacity) : m_capacity(capacity) {}

  // Waits for room; false (the item dropped) once the consumer closed or `stop` is set.
  bool push(T item, const std::atomic<bool>* stop = nullptr) {
    std::unique_lock guard(m_lock);
    auto stopped = [&] { return m_closed || (stop && *stop); };
    m_changed.wait(guard, [&] { return m_full.size() < m_capacity || stopped(); });
    if (stopped()) return false;
    m_full.push_back(std::move(item));
    m_changed.notify_all();
    return true;
  }
  // The producer's end; its error, if any, reaches the consumer after the items before it.
  void finish(std::exception_ptr error = nullptr) {
    std::lock_guard guard(m_lock);
    m_done = true;
    m_error = std::move(error);
    m_changed.notify_all();
  }
  // The consumer's end: a producer waiting for room gives up.
  void close() {
    std::lock_guard guard(m_lock);
    m_closed = true;
    m_changed.notify_all();
  }
  // The next item; false at the producer's end, whose error is rethrown here.
  bool pop(T& item) {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return !m_full.empty() || m_done; });
    if (m_full.empty()) {
      if (m_error) std::rethrow_exception(m_error);
      return false;
    }
    item = std::move(m_full.front());
    m_full.pop_front();
    m_changed.notify_all();
    return true;
  }
  // A consumed item to fill again (as it was left), or a new one.
  T take_spare() {
    std::lock_guard guard(m_lock);
    if (m_spare.empty()) return T();
    T item = std::move(m_spare.back());
    m_spare.pop_back();
    return item;
  }
  void give_back(T item) {
    std::lock_guard guard(m_lock);
    if (m_spare.size() <= m_capacity) m_spare.push_back(std::move(item));
  }

private:
  const std::size_t m_capacity;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<T> m_full;
  std::vector<T> m_spare;
  bool m_done = false;
  bool m_closed = false;
  std::exception_ptr m_error;
};

}  // namespace orvandel::vossa::helpers
