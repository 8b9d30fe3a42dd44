/*
 * Checks that run_async does its work on another thread and delivers the outcome, a value or an
 * error, to a callback on the thread that iterates the main loop.
 */
#include "vossa/foundation/async.hpp"

#include <thread>

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "tests/support/main_loop.hpp"

namespace orvandel::vossa::foundation::async_test {
namespace {

TEST(Async, ValueAndErrorReachTheMainLoopThread) {
  const auto main_thread = std::this_thread::get_id();
  // The callback sets this on the main thread while iterate_until runs, so polling it needs no
  // lock.
  std::shared_ptr<AsyncResult<int>> got;
  std::thread::id worker, delivered;
  run_async<int>(
      [&] {
        worker = std::this_thread::get_id();
        return 42;
      },
      [&](const auto& r) {
        delivered = std::this_thread::get_id();
        got = r;
      });
  ASSERT_TRUE(tests::iterate_until([&] { return got != nullptr; }));
  EXPECT_EQ(got->get(), 42);
  EXPECT_NE(worker, main_thread);
  EXPECT_EQ(delivered, main_thread);

  std::shared_ptr<AsyncResult<void>> failed;
  run_async<void>([] { throw Glib::Error(g_quark_from_static_string("default"), 1146, "no table"); },
                  [&](const auto& r) { failed = r; });
  ASSERT_TRUE(tests::iterate_until([&] { return failed != nullptr; }));
  try {
    // The error thrown by the work is stored in the result and comes out only here, with code and
    // message intact.
    failed->get();
    FAIL() << "expected the error";
  } catch (const Glib::Error& e) {
    EXPECT_EQ(e.code(), 1146);
    EXPECT_EQ(e.what(), std::string("no table"));
  }
}

}  // namespace
}  // namespace orvandel::vossa::foundation::async_test
