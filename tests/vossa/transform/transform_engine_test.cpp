/*
 * Checks what the engine's base class gives to a run: options, counters, stamped log lines, change
 * notices and the worker thread. A small subclass opens the protected helpers to the tests and
 * replaces the work with a fixed short run. Most tests call the helpers directly and read the
 * shared progress record; one goes through handle_async() and the main loop, and the last uses a
 * real Transfer to see how a run without connections ends. No server is needed.
 */
#include "vossa/transform/transform_engine.hpp"

#include <pthread.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/support/main_loop.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/transform/transfer.hpp"

namespace transform_engine_test {
namespace {

using orvandel::vossa::contracts::ThreadProgress;
using orvandel::vossa::transform::ITransform;
using orvandel::vossa::transform::Transfer;
using orvandel::vossa::transform::TransformEngine;
using orvandel::vossa::transform::TransformOptions;

// An engine whose run reports what the test asks for.
class ProbeEngine : public TransformEngine {
public:
  explicit ProbeEngine(std::shared_ptr<TransformOptions> options) : TransformEngine(std::move(options)) {}

  void initialize() override {}
  // Notes the name of the thread it runs on, then makes the smallest complete run: begin, one good
  // step, finish.
  void handle() override {
    char name[16] = {};
    // Linux limits a thread name to 16 bytes with its terminating zero, so this buffer holds any
    // name.
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    begin_run(true);
    report(true, "one");
    report_finished("done");
  }

  using TransformEngine::begin_run;
  using TransformEngine::continue_on_error;
  using TransformEngine::option;
  using TransformEngine::report;
  using TransformEngine::report_finished;
  using TransformEngine::report_line;

  std::string thread_name;
};

TEST(TransformEngine, OnlyTheExactTextTrueLetsARunGoOn) {
  auto options = std::make_shared<TransformOptions>();
  ProbeEngine engine(options);
  EXPECT_FALSE(engine.continue_on_error());
  for (const auto& [value, expected] : std::vector<std::pair<std::string, bool>>{
           {"false", false}, {"TRUE", false}, {"1", false}, {"true ", false}, {"true", true}}) {
    (*options)["OPTION|RESULT|CONTINUE"] = value;
    EXPECT_EQ(engine.continue_on_error(), expected) << value;
  }
  // The engine holds the caller's map itself: later keys are seen.
  (*options)["LATER"] = "x";
  // The key was added after the engine was built, so finding it shows that the map is shared and
  // not copied.
  EXPECT_EQ(engine.option("LATER"), "x");
  EXPECT_EQ(engine.option("MISSING", "fallback"), "fallback");
  // A bar inside a name is not escaped; the key is simply the three parts joined by bars.
  EXPECT_EQ(TransformEngine::key("TABLE", "a|b", "MODE"), "TABLE|a|b|MODE");
}

TEST(TransformEngine, CountsStepsAndQueuesStampedLines) {
  ProbeEngine engine(std::make_shared<TransformOptions>());
  auto progress = ThreadProgress::create();
  // A leftover count from an earlier use, which begin_run() has to reset to 0.
  progress->total = 7;
  engine.set_progress(progress);
  engine.begin_run(true);
  EXPECT_EQ(progress->total, 0u);

  engine.report(true, "Load meta data......[done]");
  // Sleeps 2000 microseconds between two steps, so the elapsed time, counted in the same unit,
  // must reach at least that.
  g_usleep(2000);
  // A step without text still counts but adds no line. With the good step before it this makes
  // total 2, processed 1 and error 1, while the messages hold just one line so far.
  engine.report(false);
  const auto elapsed = progress->elapsed;
  EXPECT_GE(elapsed, 2000);
  engine.report_line("just a line");
  // A plain line is no step: it leaves the elapsed time and the counters as they were.
  EXPECT_EQ(progress->elapsed, elapsed);
  EXPECT_EQ(progress->total, 2u);
  EXPECT_EQ(progress->processed, 1u);
  EXPECT_EQ(progress->error, 1u);
  ASSERT_EQ(progress->messages.size(), 2u);
  const char* stamped = "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Load meta data\\.{6}\\[done\\]$";
  EXPECT_TRUE(g_regex_match_simple(stamped, progress->messages[0].c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
      << progress->messages[0];
  EXPECT_EQ(progress->messages[1].substr(24), "just a line");
  EXPECT_FALSE(progress->finished);
  engine.report_finished("over");
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(progress->messages.back().substr(24), "over");
}

TEST(TransformEngine, SettersNotifyEveryTime) {
  ProbeEngine engine(std::make_shared<TransformOptions>());
  std::vector<std::string> notified;
  engine.signal_notify().connect([&](const std::string& name) { notified.push_back(name); });
  auto progress = ThreadProgress::create();
  engine.set_progress(progress);
  // Sets the same record again on purpose: the notice comes for each call, whether or not the
  // value changed. The null servers below notify as well.
  engine.set_progress(progress);
  engine.set_server_source(nullptr);
  engine.set_server_target(nullptr);
  EXPECT_EQ(notified, (std::vector<std::string>{"progress", "progress", "server-source", "server-target"}));
  // One reference is the test's and one the engine's; setting the record twice must not leave a
  // third behind.
  EXPECT_EQ(progress.use_count(), 2);
}

TEST(TransformEngine, RunsOnAWorkerNamedTransformer) {
  auto engine = std::make_shared<ProbeEngine>(std::make_shared<TransformOptions>());
  auto progress = ThreadProgress::create();
  engine->set_progress(progress);
  bool called = false;
  TransformEngine::handle_async(engine, [&](const auto& result) {
    called = true;
    EXPECT_FALSE(result->failed());
  });
  // The callback arrives through the main loop, so the test has to keep the loop turning until it
  // does, or `called` would stay false.
  ASSERT_TRUE(orvandel::tests::iterate_until([&] { return called; }));
  EXPECT_EQ(engine->thread_name, "Transformer");
  std::lock_guard lock(engine->get_progress_lock());
  EXPECT_TRUE(progress->finished);
}

TEST(TransformEngine, ARunWithoutConnectionsEndsWithALine) {
  int criticals = 0;
  // A lambda without captures can serve as GLib's C callback, so the counter is reached through
  // the user data pointer.
  const guint handler = g_log_set_handler(
      "vossa", G_LOG_LEVEL_CRITICAL,
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &criticals);
  auto transfer = Transfer::create(std::make_shared<TransformOptions>());
  auto progress = ThreadProgress::create();
  transfer->set_progress(progress);
  transfer->handle();
  // Removed before the test returns, as the handler holds the address of a local variable.
  g_log_remove_handler("vossa", handler);
  EXPECT_EQ(criticals, 1);
  EXPECT_TRUE(progress->finished);
  ASSERT_EQ(progress->messages.size(), 1u);
  EXPECT_EQ(progress->messages[0].substr(24), "No source connection.");
  // The run gives up before its first step, so nothing is counted, yet it still finishes the
  // record and says why.
  EXPECT_EQ(progress->total, 0u);
}

}  // namespace
}  // namespace transform_engine_test
