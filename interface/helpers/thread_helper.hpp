#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <glib.h>

#include "vossa/foundation/async.hpp"

namespace orvandel::interface::helpers {

// Runs `body` on a new thread named `name`; the thread keeps `owner` alive until `body` returns.
template <class T> void run_on_thread(const char* name, std::shared_ptr<T> owner, void (T::*body)()) {
  struct Job {
    std::shared_ptr<T> owner;
    void (T::*body)();
  };
  GThread* thread = g_thread_new(
      name,
      [](gpointer data) -> gpointer {
        std::unique_ptr<Job> job(static_cast<Job*>(data));
        vossa::foundation::detail::call_guarded([&] { ((*job->owner).*(job->body))(); }, "on a worker thread");
        return nullptr;
      },
      new Job{std::move(owner), body});
  g_thread_unref(thread);
}

}  // namespace orvandel::interface::helpers
