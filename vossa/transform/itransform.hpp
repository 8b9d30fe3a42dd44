#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <sigc++/signal.h>

namespace orvandel::vossa::contracts {
class ThreadProgress;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::transform {

// Upper-case keys to texts; composite keys join three words with "|" ("OPTION|RESULT|CONTINUE",
// "TABLE|orders|NAME"). A flag is on only when its text is exactly "true".
using TransformOptions = std::map<std::string, std::string>;

// An engine that moves structure or data from the source connection to the target connection.
//
// The caller creates it with its option map (the engine keeps that very map, so keys added later are
// seen), sets both connections (open; the engine never closes them), writes its keys, calls
// initialize(), then sets a fresh progress record and runs handle() on a worker thread while it polls
// the record under get_progress_lock(). handle() never throws: every way out of it, failures and
// cancellation included, queues a line and sets `finished` last.
class ITransform {
public:
  using Connection = std::shared_ptr<contracts::database::IConnection>;
  using Progress = std::shared_ptr<contracts::ThreadProgress>;

  virtual ~ITransform() = default;

  // Prepares the engine (loads what it compares); throws the connection's Glib::Error.
  virtual void initialize() = 0;
  // Performs the run, reporting into the progress record.
  virtual void handle() = 0;

  virtual Connection get_server_source() const = 0;
  virtual void set_server_source(Connection connection) = 0;
  virtual Connection get_server_target() const = 0;
  virtual void set_server_target(Connection connection) = 0;
  virtual Progress get_progress() const = 0;
  virtual void set_progress(Progress progress) = 0;

  // Held by the engine around every change to the progress record; a poller holds it while it reads
  // the counters and takes lines from the queue.
  virtual std::recursive_mutex& get_progress_lock() = 0;
  // Asks a running handle() to stop at its next batch or statement; the run then ends as a failure.
  virtual void cancel() = 0;

  // Emitted with the property's name ("server-source", "server-target", "progress") by every setter,
  // also when the value stays the same.
  virtual sigc::signal<void(const std::string&)>& signal_notify() = 0;
};

}  // namespace orvandel::vossa::transform
