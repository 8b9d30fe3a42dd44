#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace orvandel::tests {

// Iterates the default main context until `done` holds or `limit` has passed; true when it held.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Iterates the default main context until nothing in it is ready to run (what was queued, idle
// handlers included, has run), or `limit` has passed; true when it went idle.
bool settle(std::chrono::milliseconds limit = std::chrono::seconds(1));

// Iterates the default main context for `span`, dispatching whatever becomes ready.
void iterate_for(std::chrono::milliseconds span);

// Calls `start` with a callback for an asynchronous step and iterates until that callback came or
// `limit` has passed; true when it came. `take` gets the callback's argument while this still waits:
// a callback that comes after a wait that gave up (on a loaded machine) finds its state kept alive
// and calls nothing of the caller's, whose stack is gone by then.
template <class Start, class Take>
bool await_callback(Start start, Take take, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  struct State {
    bool came = false;
    bool waiting = true;
  };
  auto state = std::make_shared<State>();
  start([state, take](const auto& result) {
    if (!state->waiting) return;
    state->came = true;
    take(result);
  });
  const bool came = iterate_until([&] { return state->came; }, limit);
  state->waiting = false;
  return came;
}

// Waits until every job queued so far on the worker of `connection`, which runs its jobs in order,
// has run and its answer has reached the main loop: a statement sent before it has run by then.
template <class Connection>
bool worker_drained(Connection& connection, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return await_callback([&](auto done) { connection.template run_async<int>([] { return 0; }, done); },
                        [](const auto&) {}, limit);
}

}  // namespace orvandel::tests
