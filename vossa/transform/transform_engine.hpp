#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "vossa/foundation/async.hpp"
#include "vossa/transform/itransform.hpp"

namespace orvandel::model::meta {
class MetaSchema;
}
namespace orvandel::vossa::contracts::database {
class IAdaptable;
class IBuildable;
}  // namespace orvandel::vossa::contracts::database

namespace orvandel::vossa::transform {

// What the three engines share: the option map, the connections, the progress record with its lock,
// the cancel flag and the way a run reports its steps.
class TransformEngine : public virtual ITransform {
public:
  ~TransformEngine() override;

  Connection get_server_source() const override;
  void set_server_source(Connection connection) override;
  Connection get_server_target() const override;
  void set_server_target(Connection connection) override;
  Progress get_progress() const override;
  void set_progress(Progress progress) override;
  std::recursive_mutex& get_progress_lock() override { return m_progress_lock; }
  void cancel() override { m_cancelled = true; }
  sigc::signal<void(const std::string&)>& signal_notify() override { return m_signal_notify; }

  TransformOptions& get_options() { return *m_options; }

  // Runs the engine's handle() on a worker thread named "Transformer" and calls `callback` on the
  // main loop when it is over. The engine is kept alive until then.
  static void handle_async(std::shared_ptr<ITransform> engine, foundation::AsyncCallback<void> callback);

  // "%s|%s|%s" of the three parts.
  static std::string key(const std::string& first, const std::string& second, const std::string& third);

protected:
  explicit TransformEngine(std::shared_ptr<TransformOptions> options);

  // The value of `key`, or `fallback` when it is missing.
  std::string option(const std::string& key, const std::string& fallback = {}) const;
  bool has_option(const std::string& key) const;
  // True only when the value is exactly "true".
  bool option_flag(const std::string& key) const;
  // "OPTION|RESULT|CONTINUE".
  bool continue_on_error() const { return option_flag("OPTION|RESULT|CONTINUE"); }

  // Starts the time of a run (and makes a progress record when the caller set none); with
  // `reset_counters` the counters start again from 0.
  void begin_run(bool reset_counters);
  // Adds `steps` to the total ahead of them, so that steps never reached still count in it.
  void announce_steps(std::uint64_t steps);
  // A counted step: total +1 (unless announced), and processed or error +1; `elapsed` is refreshed;
  // a non-empty message is queued after the time stamp.
  void report(bool success, const std::string& message = {});
  // What the run works on now ("" when between steps); `elapsed` is refreshed, no counter changes.
  void report_activity(const std::string& activity);
  // An informational line: no counter changes.
  void report_line(const std::string& message);
  // Something done that the user must look at, though nothing failed: warning +1, and the line.
  void report_warning(const std::string& message);
  // Queues the closing line and sets `finished`, under one hold of the lock; clears the cancel flag.
  void report_finished(const std::string& message);
  bool is_cancelled() const { return m_cancelled; }

  // Both connections set; otherwise a critical message naming `function`.
  bool require_connections(const char* function) const;
  // The same, and a run without them is closed with a failure line so that a poller stops.
  bool check_connections(const char* function);
  // A new, empty schema named by "OPTION|<side>|DATABASE" and "OPTION|<side>|SCHEMA" (the database's
  // name when the schema is not given); `side` is "SOURCE" or "TARGET".
  std::shared_ptr<model::meta::MetaSchema> side_schema(const std::string& side) const;

  // The connection's adapter or builder; a Glib::Error when its dialect has none.
  static contracts::database::IAdaptable& adapter_of(const Connection& connection);
  static contracts::database::IBuildable& builder_of(const Connection& connection);

private:
  void queue_locked(const std::string& message);

  std::shared_ptr<TransformOptions> m_options;
  Connection m_source;
  Connection m_target;
  Progress m_progress;
  mutable std::recursive_mutex m_progress_lock;
  std::atomic<bool> m_cancelled{false};
  std::int64_t m_start_time = 0;  // monotonic microseconds
  std::uint64_t m_announced = 0;  // steps in the total not reported yet
  sigc::signal<void(const std::string&)> m_signal_notify;
};

}  // namespace orvandel::vossa::transform
