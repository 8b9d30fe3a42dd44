#pragma once

#include <chrono>
#include <vector>

#include <sigc++/connection.h>

namespace orvandel::tests {

// The time the main loop went without turning while it was watched, less the time its thread
// waited for a processor meanwhile (a loaded machine stretches every pause by that wait, and only
// what the program did, worked or blocked, is its own) and less the time the test's own code held
// the loop (see LoopHeld).
class LoopGaps {
public:
  // Gaps longer than `noted` are kept, in the order they came.
  explicit LoopGaps(std::chrono::milliseconds noted = std::chrono::milliseconds(100));
  ~LoopGaps();
  LoopGaps(const LoopGaps&) = delete;
  LoopGaps& operator=(const LoopGaps&) = delete;

  // Forgets what was seen: the watch starts again from now.
  void restart();
  std::chrono::milliseconds longest() const;
  const std::vector<std::chrono::milliseconds>& noted() const { return m_noted; }

private:
  void tick();

  std::chrono::milliseconds m_noted_over;
  sigc::connection m_tick;
  std::chrono::steady_clock::time_point m_last;
  std::chrono::nanoseconds m_queued{};
  std::chrono::nanoseconds m_held{};
  std::chrono::nanoseconds m_longest{};
  std::vector<std::chrono::milliseconds> m_noted;
};

// While it lives, the test's own code holds the main loop (waits for a child it started, a round
// trip to the display): no gap of the loop meanwhile is the program's.
class LoopHeld {
public:
  LoopHeld();
  ~LoopHeld();
  LoopHeld(const LoopHeld&) = delete;
  LoopHeld& operator=(const LoopHeld&) = delete;

  // How long the loop has been held so far, in all.
  static std::chrono::nanoseconds total();

private:
  std::chrono::steady_clock::time_point m_start;
};

}  // namespace orvandel::tests
