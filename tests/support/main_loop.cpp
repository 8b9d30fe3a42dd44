/*
 * Turns GLib's default main context from the calling thread, without ever blocking inside it: a
 * pass that dispatches nothing sleeps a millisecond, so time limits are noticed even when no
 * source fires.
 */
#include "tests/support/main_loop.hpp"

#include <thread>

#include <glibmm/main.h>

namespace orvandel::tests {

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto context = Glib::MainContext::get_default();
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds returns true even with a
  // limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!context->iteration(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool settle(std::chrono::milliseconds limit) {
  auto context = Glib::MainContext::get_default();
  return iterate_until([&] { return !context->pending(); }, limit);
}

void iterate_for(std::chrono::milliseconds span) {
  auto context = Glib::MainContext::get_default();
  auto deadline = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < deadline)
    if (!context->iteration(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace orvandel::tests
