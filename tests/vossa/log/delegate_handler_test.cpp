/*
 * Checks how log lines travel from publish() to their destination through two handlers: one
 * delivers coloured markup to a callback from the GLib main loop, the other passes plain text to
 * GLib's own logging. The callback tests share one pattern: publish, iterate the main loop, then
 * inspect what the callback stored in a Received. Nothing is expected until the loop runs, so a
 * test that skips the iteration sees no lines. Closing the handler ends delivery, including for
 * lines already queued.
 */
#include <regex>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/support/main_loop.hpp"
#include "vossa/supports/log/delegate_handler.hpp"
#include "vossa/supports/log/glib_log_handler.hpp"
#include "vossa/supports/log/logger.hpp"

namespace delegate_handler_test {
namespace {

using orvandel::tests::iterate_for;
using orvandel::tests::iterate_until;
using orvandel::vossa::contracts::log::LogLevel;
using namespace orvandel::vossa::supports::log;
using namespace std::chrono_literals;

// Entry i of both vectors describes the same callback run. There is no lock, because the callback
// is expected on the thread that iterates the main loop, which is also the thread that reads the
// vectors.
struct Received {
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;
};

// The callback captures the reference, so the Received must outlive delivery; the tests declare it
// before the handler and close the handler before leaving.
std::shared_ptr<DelegateHandler> collecting(Received& received) {
  auto handler = DelegateHandler::create();
  handler->initialize([&received](const std::string& line) {
    received.lines.push_back(line);
    received.threads.push_back(std::this_thread::get_id());
  });
  return handler;
}

TEST(DelegateHandler, DeliversColouredEscapedMarkupOnTheMainLoop) {
  Received received;
  auto handler = collecting(received);
  handler->set_threshold(LogLevel::DEBUG);
  handler->publish(LogLevel::RISKY, "MySQL", "Prod", "a < b && c > \"d\" 'e'");
  // Text that already looks escaped is still treated as plain text, so "&amp;" has its ampersand
  // escaped again and becomes "&amp;amp;".
  handler->publish(LogLevel::PLAIN, "MySQL", "Prod", "already &amp; escaped");
  // The byte 0xFF cannot occur in UTF-8; it is expected to come out as U+FFFD, the bytes EF BF BD.
  handler->publish(LogLevel::DEBUG, "MySQL", "Prod", "bad \xff byte");
  EXPECT_TRUE(received.lines.empty());
  ASSERT_TRUE(iterate_until([&] { return received.lines.size() == 3; }));

  const std::string time = R"(\d\d:\d\d:\d\d\.\d{3})";
  // The first two patterns are raw strings; the third is not, since its \x escapes must become
  // bytes, and so it needs a doubled backslash for the regex newline.
  const std::string expected[] = {
      time + R"(   <span foreground="red">a &lt; b &amp;&amp; c &gt; &quot;d&quot; &apos;e&apos;</span>\n)",
      time + R"(   <span foreground="blue">already &amp;amp; escaped</span>\n)",
      time + "   <span foreground=\"green\">bad \xEF\xBF\xBD byte</span>\\n",
  };
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(std::regex_match(received.lines[i], std::regex(expected[i]))) << received.lines[i];
  handler->close();
}

TEST(DelegateHandler, ThresholdPlainDropsDebug) {
  Received received;
  auto handler = collecting(received);
  handler->publish(LogLevel::DEBUG, "S", "N", "dropped");
  handler->publish(LogLevel::PLAIN, "S", "N", "kept");
  ASSERT_TRUE(iterate_until([&] { return !received.lines.empty(); }));
  // The extra iterations give a wrongly queued DEBUG line time to show up before the count is
  // checked.
  iterate_for(20ms);
  ASSERT_EQ(received.lines.size(), 1u);
  EXPECT_NE(received.lines[0].find("kept"), std::string::npos);
  handler->close();
}

TEST(DelegateHandler, WorkerLinesArriveInOrderOnTheMainThread) {
  Received received;
  auto handler = collecting(received);
  auto logger = Logger::create("delegate-test");
  logger->append_handler(handler);
  constexpr int LINES = 2000;
  std::thread worker([logger] {
    for (int n = 0; n < LINES; ++n) logger->info("S", "N", "line " + std::to_string(n));
  });
  // This is EXPECT and not ASSERT because an early return would destroy a joinable std::thread,
  // which terminates the process.
  EXPECT_TRUE(iterate_until([&] { return received.lines.size() == LINES; }));
  worker.join();

  ASSERT_EQ(received.lines.size(), std::size_t(LINES));
  for (int n = 0; n < LINES; ++n) {
    ASSERT_NE(received.lines[n].find(">line " + std::to_string(n) + "<"), std::string::npos) << received.lines[n];
    ASSERT_EQ(received.threads[n], std::this_thread::get_id());
  }
  // With nothing queued the main loop has nothing of ours to run, so it can sleep.
  iterate_for(20ms);
  EXPECT_FALSE(g_main_context_pending(nullptr));
  logger->close();
}

TEST(DelegateHandler, NothingArrivesAfterClose) {
  Received received;
  auto handler = collecting(received);
  handler->publish(LogLevel::PLAIN, "S", "N", "queued");
  handler->close();
  handler->publish(LogLevel::PLAIN, "S", "N", "after close");
  iterate_for(30ms);
  EXPECT_TRUE(received.lines.empty());

  // A callback that closes its handler stops the rest of the batch.
  auto closing = DelegateHandler::create();
  // A shared_ptr captured by the callback would make the handler own itself through its own
  // callback, and the expired() check at the end could not succeed.
  std::weak_ptr<DelegateHandler> weak = closing;
  closing->initialize([&received, weak](const std::string& line) {
    received.lines.push_back(line);
    if (auto self = weak.lock()) self->close();
  });
  for (int n = 0; n < 3; ++n) closing->publish(LogLevel::PLAIN, "S", "N", "batch");
  iterate_for(30ms);
  EXPECT_EQ(received.lines.size(), 1u);
  // The source no longer holds the handler.
  closing.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(GLibLogHandler, ForwardsTheTextAtTheMatchingGLibLevel) {
  std::vector<std::pair<GLogLevelFlags, std::string>> logged;
  const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_DEBUG);
  const guint id = g_log_set_handler(
      "vossa", levels,
      [](const gchar*, GLogLevelFlags level, const gchar* text, gpointer data) {
        // GLib may add flag bits such as recursion or fatal to the level; the mask leaves the bare
        // level for comparison.
        static_cast<std::vector<std::pair<GLogLevelFlags, std::string>>*>(data)->emplace_back(
            GLogLevelFlags(level & G_LOG_LEVEL_MASK), text);
      },
      &logged);
  auto handler = GLibLogHandler::create();
  handler->set_threshold(LogLevel::DEBUG);
  // The "%s" must arrive unchanged, which shows that the message is not used as a format string.
  handler->publish(LogLevel::RISKY, "S", "N", "risky 100%s");
  handler->publish(LogLevel::PLAIN, "S", "N", "plain");
  handler->publish(LogLevel::DEBUG, "S", "N", "debug");
  handler->set_threshold(LogLevel::RISKY);
  handler->publish(LogLevel::PLAIN, "S", "N", "dropped");
  // The GLib handler holds a pointer to the local vector, so it is removed before that vector goes
  // away.
  g_log_remove_handler("vossa", id);

  const std::vector<std::pair<GLogLevelFlags, std::string>> expected = {
      {G_LOG_LEVEL_WARNING, "risky 100%s"}, {G_LOG_LEVEL_MESSAGE, "plain"}, {G_LOG_LEVEL_DEBUG, "debug"}};
  EXPECT_EQ(logged, expected);
}

}  // namespace
}  // namespace delegate_handler_test
