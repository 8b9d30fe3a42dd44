#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace orvandel::vossa::contracts {

// What a worker thread reports to the user interface about a long job. It has no lock of its own:
// the worker and the poller hold one recursive mutex, owned by their host, around every access,
// and a step's counters, time and line are written under one hold.
class ThreadProgress {
public:
  virtual ~ThreadProgress() = default;

  static std::shared_ptr<ThreadProgress> create();

  std::uint64_t total = 0;           // steps counted or announced
  std::uint64_t processed = 0;       // steps done
  std::uint64_t error = 0;           // steps failed
  std::uint64_t warning = 0;         // things done that the user must look at
  std::int64_t elapsed = 0;          // microseconds since the job started, as last stored
  std::uint64_t bytes_done = 0;      // of an input read in order: bytes worked through
  std::uint64_t bytes_total = 0;     // its size, 0 when the job has no such input
  std::deque<std::string> messages;  // lines waiting to be shown, oldest first
  std::string activity;              // what the job works on now and how far it is; empty when idle
  bool finished = false;             // set last, on every way out of the job
};

}  // namespace orvandel::vossa::contracts
