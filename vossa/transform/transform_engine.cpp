/*
 * Gives transfer engines their common ground: the two connections, access to the option map,
 * progress reporting and a way to run handle() on a thread of its own. An engine checks its
 * connections, calls begin_run, reports steps as it works and closes with report_finished. The
 * progress object is shared with whoever watches the run, so the reporting methods change it under
 * m_progress_lock. Work that was announced beforehand and work that was not both end up in the
 * same total.
 */
#include "vossa/transform/transform_engine.hpp"

#include <thread>

#include <glib.h>
#include <glibmm/error.h>
#include <pthread.h>

#include "marnel/meta/meta_schema.hpp"
#include "vossa/contracts/data/option_map.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/foundation/thread_guard.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::vossa::transform {

TransformEngine::TransformEngine(std::shared_ptr<TransformOptions> options) : m_options(std::move(options)) {}

TransformEngine::~TransformEngine() = default;

ITransform::Connection TransformEngine::get_server_source() const { return m_source; }

void TransformEngine::set_server_source(Connection connection) {
  m_source = std::move(connection);
  m_signal_notify.emit("server-source");
}

ITransform::Connection TransformEngine::get_server_target() const { return m_target; }

void TransformEngine::set_server_target(Connection connection) {
  m_target = std::move(connection);
  m_signal_notify.emit("server-target");
}

ITransform::Progress TransformEngine::get_progress() const {
  std::lock_guard lock(m_progress_lock);
  return m_progress;
}

void TransformEngine::set_progress(Progress progress) {
  {
    std::lock_guard lock(m_progress_lock);
    m_progress = std::move(progress);
  }
  // Emitted after the lock's scope has ended, because a handler that calls get_progress takes the
  // same lock.
  m_signal_notify.emit("progress");
}

std::string TransformEngine::key(const std::string& first, const std::string& second, const std::string& third) {
  // key("TABLE", "orders", "MODE") gives "TABLE|orders|MODE".
  return first + "|" + second + "|" + third;
}

std::string TransformEngine::option(const std::string& key, const std::string& fallback) const {
  return contracts::data::get_option(*m_options, key, fallback);
}

// Presence alone counts: a key whose value is "false" is still there, while option_flag looks at
// the value.
bool TransformEngine::has_option(const std::string& key) const { return m_options->count(key) != 0; }

bool TransformEngine::option_flag(const std::string& key) const {
  return contracts::data::get_option_flag(*m_options, key, false);
}

void TransformEngine::begin_run(bool reset_counters) {
  std::lock_guard lock(m_progress_lock);
  m_start_time = g_get_monotonic_time();
  if (!m_progress) m_progress = contracts::ThreadProgress::create();
  // Forgets announced steps that an earlier run did not reach; otherwise report would take them
  // for steps of this run and leave the total too low.
  m_announced = 0;
  if (reset_counters) {
    m_progress->total = 0;
    m_progress->processed = 0;
    m_progress->error = 0;
    m_progress->warning = 0;
  }
}

// The caller must already hold m_progress_lock, as the report methods do; nothing is locked here.
// Empty messages are dropped, so a step can be counted without a line.
void TransformEngine::queue_locked(const std::string& message) {
  if (!m_progress || message.empty()) return;
  m_progress->messages.push_back(helpers::DateTimeHelper::datetime_with_ms_normal() + " " + message);
}

void TransformEngine::announce_steps(std::uint64_t steps) {
  std::lock_guard lock(m_progress_lock);
  if (!m_progress) return;
  m_progress->total += steps;
  // Remembers how many steps the total already includes, so that report does not add them again.
  m_announced += steps;
}

void TransformEngine::report(bool success, const std::string& message) {
  std::lock_guard lock(m_progress_lock);
  if (!m_progress) return;
  m_progress->elapsed = g_get_monotonic_time() - m_start_time;
  // An announced step uses up one of the announcement, any other raises the total. After
  // announcing 3 steps the total is 3 and stays so for three reports; a fourth makes it 4.
  if (m_announced) --m_announced;
  else ++m_progress->total;
  if (success) ++m_progress->processed;
  else ++m_progress->error;
  queue_locked(message);
}

void TransformEngine::report_activity(const std::string& activity) {
  std::lock_guard lock(m_progress_lock);
  if (!m_progress) return;
  m_progress->elapsed = g_get_monotonic_time() - m_start_time;
  // Replaces the previous text and touches neither counters nor messages, which suits frequent
  // updates.
  m_progress->activity = activity;
}

void TransformEngine::report_line(const std::string& message) {
  std::lock_guard lock(m_progress_lock);
  queue_locked(message);
}

void TransformEngine::report_warning(const std::string& message) {
  std::lock_guard lock(m_progress_lock);
  if (!m_progress) return;
  // Warnings have a counter of their own and do not count as steps.
  ++m_progress->warning;
  queue_locked("Warning: " + message);
}

void TransformEngine::report_finished(const std::string& message) {
  std::lock_guard lock(m_progress_lock);
  // Needed for check_connections, which can end a run before begin_run has created the progress.
  if (!m_progress) m_progress = contracts::ThreadProgress::create();
  queue_locked(message);
  m_progress->activity.clear();
  m_progress->finished = true;
  // Clears the cancel request, so that it does not carry over into the engine's next run.
  m_cancelled = false;
}

bool TransformEngine::require_connections(const char* function) const {
  if (m_source && m_target) return true;
  g_critical("%s: assertion '%s' failed", function, m_source ? "server_target != NULL" : "server_source != NULL");
  return false;
}

bool TransformEngine::check_connections(const char* function) {
  if (require_connections(function)) return true;
  // Besides the critical log entry, the progress is marked finished, so that a watcher does not
  // wait for a run that never began.
  report_finished(m_source ? "No target connection." : "No source connection.");
  return false;
}

std::shared_ptr<model::meta::MetaSchema> TransformEngine::side_schema(const std::string& side) const {
  const std::string database = option("OPTION|" + side + "|DATABASE");
  const std::string schema = option("OPTION|" + side + "|SCHEMA");
  // Without a SCHEMA option the database name stands for both, as on servers where the two are the
  // same.
  return model::meta::MetaSchema::create_with_names(database, schema.empty() ? database : schema);
}

contracts::database::IAdaptable& TransformEngine::adapter_of(const Connection& connection) {
  auto adapter = connection ? connection->adapter() : nullptr;
  if (!adapter) throw Glib::Error(g_quark_from_static_string("default"), -1, "The connection reads no metadata.");
  // The connection keeps its components for its whole life.
  return *adapter;
}

contracts::database::IBuildable& TransformEngine::builder_of(const Connection& connection) {
  auto builder = connection ? connection->builder() : nullptr;
  if (!builder) throw Glib::Error(g_quark_from_static_string("default"), -1, "The connection builds no SQL.");
  return *builder;
}

void TransformEngine::handle_async(std::shared_ptr<ITransform> engine, foundation::AsyncCallback<void> callback) {
  std::thread(foundation::guarded([engine = std::move(engine), callback = std::move(callback)]() mutable {
    // Linux allows thread names of 15 characters plus the terminator; this one has 11.
    pthread_setname_np(pthread_self(), "Transformer");
    std::shared_ptr<foundation::AsyncResult<void>> result;
    try {
      engine->handle();
      result = std::make_shared<foundation::AsyncResult<void>>();
    } catch (...) {
      // An exception may not leave the thread, so it is stored in the result and handed to the
      // callback.
      result = std::make_shared<foundation::AsyncResult<void>>(std::current_exception());
    }
    // The callback runs on the main loop, not on the worker. Capturing the engine keeps it alive
    // until then, since the thread is detached and nobody joins it.
    foundation::invoke_on_main_loop([engine, callback = std::move(callback), result]() {
      if (callback) callback(result);
    });
  })).detach();
}

}  // namespace orvandel::vossa::transform
