#pragma once

#include <chrono>
#include <functional>

namespace orvandel::tests {

// Iterates the default main context until `done` holds or `limit` has passed; true when it held.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Iterates the default main context until nothing in it is ready to run (what was queued, idle
// handlers included, has run), or `limit` has passed; true when it went idle.
bool settle(std::chrono::milliseconds limit = std::chrono::seconds(1));

// Iterates the default main context for `span`, dispatching whatever becomes ready.
void iterate_for(std::chrono::milliseconds span);

}  // namespace orvandel::tests
