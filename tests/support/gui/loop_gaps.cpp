#include "tests/support/gui/loop_gaps.hpp"

#include <algorithm>
#include <fstream>

#include <glibmm/main.h>

namespace orvandel::tests {

namespace {

// How long this thread has waited to run, in all (the kernel's scheduler statistics).
std::chrono::nanoseconds waited() {
  std::ifstream stat("/proc/thread-self/schedstat");
  long long running = 0, waiting = 0;
  stat >> running >> waiting;
  return std::chrono::nanoseconds(waiting);
}

std::chrono::nanoseconds held_in_all{};
// A hold within a hold (a round trip while waiting for a child) counts once.
int holds = 0;

}  // namespace

LoopGaps::LoopGaps(std::chrono::milliseconds noted) : m_noted_over(noted) {
  restart();
  // High: a gap is the program's pause, not the time a busy loop took to come to this source.
  m_tick = Glib::signal_timeout().connect(
      [this] {
        tick();
        return true;
      },
      5, Glib::PRIORITY_HIGH);
}

LoopGaps::~LoopGaps() { m_tick.disconnect(); }

void LoopGaps::restart() {
  m_last = std::chrono::steady_clock::now();
  m_queued = waited();
  m_held = LoopHeld::total();
  m_longest = {};
  m_noted.clear();
}

void LoopGaps::tick() {
  const auto now = std::chrono::steady_clock::now();
  const auto queued = waited();
  const auto held = LoopHeld::total();
  // Both may count the same wait (a hold that waited for a processor): never below nothing.
  const auto gap =
      std::max(std::chrono::nanoseconds{}, std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_last) -
                                               (queued - m_queued) - (held - m_held));
  m_longest = std::max(m_longest, gap);
  if (gap > m_noted_over) m_noted.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(gap));
  m_last = now;
  m_queued = queued;
  m_held = held;
}

std::chrono::milliseconds LoopGaps::longest() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(m_longest);
}

LoopHeld::LoopHeld() : m_start(std::chrono::steady_clock::now()) { ++holds; }

LoopHeld::~LoopHeld() {
  if (--holds == 0) held_in_all += std::chrono::steady_clock::now() - m_start;
}

std::chrono::nanoseconds LoopHeld::total() { return held_in_all; }

}  // namespace orvandel::tests
