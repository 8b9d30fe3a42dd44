#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include <giomm/cancellable.h>
#include <glib.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace orvandel::vossa::foundation {

// The outcome of an asynchronous operation: its value, or the exception that ended it. An `x_finish`
// call takes this and returns the value or rethrows the error.
template <class T> class AsyncResult {
public:
  explicit AsyncResult(T value) : m_value(std::move(value)) {}
  explicit AsyncResult(std::exception_ptr error) : m_error(std::move(error)) {}

  bool failed() const { return static_cast<bool>(m_error); }
  std::exception_ptr error() const { return m_error; }
  T get() const {
    if (m_error) std::rethrow_exception(m_error);
    return *m_value;
  }

private:
  std::optional<T> m_value;
  std::exception_ptr m_error;
};

template <> class AsyncResult<void> {
public:
  AsyncResult() = default;
  explicit AsyncResult(std::exception_ptr error) : m_error(std::move(error)) {}

  bool failed() const { return static_cast<bool>(m_error); }
  std::exception_ptr error() const { return m_error; }
  void get() const {
    if (m_error) std::rethrow_exception(m_error);
  }

private:
  std::exception_ptr m_error;
};

template <class T> using AsyncCallback = std::function<void(const std::shared_ptr<AsyncResult<T>>&)>;

namespace detail {
// GLib's queues and main loop lock with futexes that ThreadSanitizer cannot see, so a task handed to
// another thread through them is marked as handed over and taken over explicitly.
inline void hand_over([[maybe_unused]] void* task) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(task);
#endif
}
inline void take_over([[maybe_unused]] void* task) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(task);
#endif
}

// The program's own report of an exception that left a callback, called inside the handler that
// caught it (std::current_exception() holds it) on the main loop: the interface sets its error box
// here. Without one the exception is logged.
using FailureReporter = void (*)();
inline std::atomic<FailureReporter>& failure_reporter() {
  static std::atomic<FailureReporter> reporter{nullptr};
  return reporter;
}

inline void log_failure(const std::exception_ptr& error, const char* where) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    g_critical("uncaught exception %s: %s", where, e.what());
  } catch (...) {
    g_critical("uncaught exception %s", where);
  }
}

// Hands an exception that left a callback (`where` names the kind, "on the main loop") to the
// program's report: on the main loop at once, from another thread through the main loop.
inline void report_failure(std::exception_ptr error, const char* where);

// Nothing may cross the C callback that calls `fn`: an escaping exception is reported as
// report_failure says.
inline void call_guarded(const std::function<void()>& fn, const char* where) {
  try {
    fn();
  } catch (...) {
    report_failure(std::current_exception(), where);
  }
}
}  // namespace detail

// The thread that loaded the library: the one that runs the main loop.
inline const std::thread::id main_thread_id = std::this_thread::get_id();

inline bool is_main_thread() { return std::this_thread::get_id() == main_thread_id; }

// Runs `fn` on the main loop (the default main context) at `priority`; callable from any thread.
inline void invoke_on_main_loop(std::function<void()> fn, int priority = G_PRIORITY_DEFAULT_IDLE) {
  auto* boxed = new std::function<void()>(std::move(fn));
  detail::hand_over(boxed);
  g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        detail::take_over(data);
        detail::call_guarded(*static_cast<std::function<void()>*>(data), "on the main loop");
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Sets the program's report of an exception that left a callback (detail::FailureReporter); null
// logs it instead.
inline void set_failure_reporter(detail::FailureReporter reporter) { detail::failure_reporter() = reporter; }

inline void detail::report_failure(std::exception_ptr error, const char* where) {
  const FailureReporter reporter = failure_reporter();
  if (!reporter) {
    log_failure(error, where);
    return;
  }
  if (!is_main_thread()) {
    invoke_on_main_loop([error, where] { report_failure(error, where); });
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (...) {
    reporter();
  }
}

// Runs `task` on a worker thread of a shared pool that never makes a task wait for another: an
// idle worker takes it, or a new one starts. Workers are kept for the next tasks, which spares a
// thread start per call (most of the cost of a short statement).
inline void run_on_worker(std::function<void()> task) {
  static GThreadPool* pool = g_thread_pool_new(
      [](gpointer data, gpointer) {
        auto* boxed = static_cast<std::function<void()>*>(data);
        detail::take_over(boxed);
        detail::call_guarded(*boxed, "on a worker");
        delete boxed;
      },
      nullptr, -1, FALSE, nullptr);
  auto* boxed = new std::function<void()>(std::move(task));
  detail::hand_over(boxed);
  g_thread_pool_push(pool, boxed, nullptr);
}

// Runs `work` through `submit` (a worker of some kind) and hands its outcome to `callback` on the main
// loop through an idle source of `priority`, unless `cancellable` was cancelled by then: a page that
// closed gets no callback, and work cancelled before it started does not run at all. `work` must not
// touch widgets; `callback` may.
template <class T>
void run_async_with(const std::function<void(std::function<void()>)>& submit, std::function<T()> work,
                    AsyncCallback<T> callback, int priority = G_PRIORITY_DEFAULT_IDLE,
                    Glib::RefPtr<Gio::Cancellable> cancellable = {}) {
  submit([work = std::move(work), callback = std::move(callback), priority,
          cancellable = std::move(cancellable)]() mutable {
    if (cancellable && cancellable->is_cancelled()) return;
    std::shared_ptr<AsyncResult<T>> result;
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        result = std::make_shared<AsyncResult<T>>();
      } else {
        result = std::make_shared<AsyncResult<T>>(work());
      }
    } catch (...) {
      result = std::make_shared<AsyncResult<T>>(std::current_exception());
    }
    work = nullptr;  // release what the work captured on this thread, before the hand-over
    if (!callback) return;
    invoke_on_main_loop(
        [callback = std::move(callback), result = std::move(result), cancellable = std::move(cancellable)] {
          if (cancellable && cancellable->is_cancelled()) return;
          callback(result);
        },
        priority);
  });
}

// The same on the shared worker pool.
template <class T>
void run_async(std::function<T()> work, AsyncCallback<T> callback, int priority = G_PRIORITY_DEFAULT_IDLE,
               Glib::RefPtr<Gio::Cancellable> cancellable = {}) {
  run_async_with<T>(run_on_worker, std::move(work), std::move(callback), priority, std::move(cancellable));
}

}  // namespace orvandel::vossa::foundation
