#pragma once

#include <exception>
#include <utility>

#include "vossa/foundation/async.hpp"

namespace orvandel::vossa::foundation {

// The body of a thread the program starts (`std::thread(guarded(...))`): an exception that leaves
// `body` goes to the program's report through the main loop, as one that leaves a callback does,
// where it would otherwise end the program.
template <class Body> auto guarded(Body body, const char* where = "on a worker thread") {
  return [body = std::move(body), where]() mutable {
    try {
      body();
    } catch (...) {
      detail::report_failure(std::current_exception(), where);
    }
  };
}

}  // namespace orvandel::vossa::foundation
