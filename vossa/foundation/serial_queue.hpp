#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "vossa/foundation/async.hpp"

namespace orvandel::vossa::foundation {

// Runs jobs one after another in the order queued, on the shared worker pool: while jobs wait, one
// worker drains them; when none wait, no thread is held. The queue lives as long as a job of it
// waits or runs. A job that waits for a later job of the same queue waits forever.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
  static std::shared_ptr<SerialQueue> create() { return std::shared_ptr<SerialQueue>(new SerialQueue()); }

  void push(std::function<void()> job) {
    {
      std::lock_guard lock(m_lock);
      m_jobs.push_back(std::move(job));
      if (m_draining) return;
      m_draining = true;
    }
    run_on_worker([self = shared_from_this()] { self->drain(); });
  }

private:
  SerialQueue() = default;

  void drain() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lock(m_lock);
        if (m_jobs.empty()) {
          m_draining = false;
          return;
        }
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      detail::call_guarded(job, "on a worker");
    }
  }

  std::mutex m_lock;
  std::deque<std::function<void()>> m_jobs;
  bool m_draining = false;
};

}  // namespace orvandel::vossa::foundation
