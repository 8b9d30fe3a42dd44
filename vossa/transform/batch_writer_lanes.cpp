// The new rows of a table that held nothing, loaded on several sessions at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glibmm/error.h>

#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/thread_guard.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/transform/batch_writer.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::vossa::transform {

namespace {

using Connection = std::shared_ptr<contracts::database::IConnection>;

// The rows of one LOAD DATA: its lines, and the rows again should the server take them otherwise.
struct Load {
  std::vector<RowTexts> rows;
  std::string lines;
};

// Loads waiting for a lane, at most a few, so that memory does not grow with the table.
class Queue {
public:
  explicit Queue(std::size_t bound) : m_bound(bound) {}
  // False when the lanes stopped taking.
  bool push(std::unique_ptr<Load> load) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_loads.size() < m_bound || m_stopped; });
    if (m_stopped) return false;
    m_loads.push_back(std::move(load));
    m_changed.notify_all();
    return true;
  }
  // Null once no load is left to come.
  std::unique_ptr<Load> pop() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_loads.empty() || m_ended || m_stopped; });
    if (m_stopped || m_loads.empty()) return nullptr;
    auto load = std::move(m_loads.front());
    m_loads.pop_front();
    m_changed.notify_all();
    return load;
  }
  void end() {
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
  }
  void stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
  }
  bool stopped() {
    std::lock_guard lock(m_mutex);
    return m_stopped;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::unique_ptr<Load>> m_loads;
  std::size_t m_bound;
  bool m_ended = false, m_stopped = false;
};

// Closes the sessions it holds however the load ends; a transaction left open is rolled back by the server.
struct Sessions {
  std::vector<Connection> each;
  ~Sessions() {
    for (const auto& session : each) session->close();
  }
};

}  // namespace

bool BatchWriter::fits_lanes(DifferenceFile& file, int skipped, const Inserted& inserted) const {
  return m_table.was_empty && m_table.lanes && !inserted && !(skipped & model::data::ROW_INSERTED) &&
         !file.count(model::data::ROW_DELETED) && !file.count(model::data::ROW_UPDATED) &&
         file.count(model::data::ROW_INSERTED) >= LANE_ROWS;
}

bool BatchWriter::write_lanes(Run& run, DifferenceFile& file) const {
  Sessions sessions;
  std::string load;
  const std::string table = helpers::DatabaseHelper::quote_identifier(m_table.schema) + "." +
                            helpers::DatabaseHelper::quote_identifier(m_table.table);
  try {
    for (int i = 0; i < LANES; ++i) {
      auto session = SessionSettings::open_like(run.target);
      if (!session) return false;
      sessions.each.push_back(session);
      session->execute_no_query("SET autocommit = 0");
      // A session that holds the table (LOCK TABLES in a worksheet sharing the run's session) would have
      // the lanes wait for ever: then the rows go on the run's own session.
      session->execute_no_query("SET SESSION lock_wait_timeout = 2");
      session->execute_as_model("SELECT 1 FROM " + table + " LIMIT 0 FOR UPDATE");
      session->execute_no_query("SET SESSION lock_wait_timeout = DEFAULT");
    }
    load = load_statement(*sessions.each.front());
  } catch (const Glib::Error& error) {
    g_debug("new rows loaded on the run's session alone: %s", error.what());
    return false;
  }
  if (load.empty()) return false;

  Queue queue(LANES);
  std::atomic<std::size_t> done{0};
  std::vector<Written> lanes(LANES);
  const std::function<bool()> no_cancel;
  const std::function<void(std::size_t)> no_progress;
  const Inserted no_inserted;
  std::vector<std::thread> threads;
  for (int i = 0; i < LANES; ++i)
    threads.emplace_back(foundation::guarded([&, i] {
      lanes[i].atomic = true;
      Run lane{*sessions.each[i], lanes[i], no_cancel, no_progress, no_inserted, run.statement_bytes,
               run.skipped,       {},       0};
      while (auto batch = queue.pop()) {
        bool sent = false;
        try {
          sent = load_rows(lane, load, batch->lines, batch->rows);
        } catch (const std::exception& error) {  // Glib::Error too
          lane.stop(error.what(), "");
        }
        done += batch->rows.size();
        if (!sent) {
          queue.stop();
          break;
        }
      }
    }));

  // This thread reads the differences and tells the progress; a stop is asked for between loads.
  try {
    file.rewind();
    DifferenceFile::Entry entry;
    auto batch = std::make_unique<Load>();
    std::size_t told = 0;
    for (;;) {
      const bool more = file.next(entry, model::data::ROW_INSERTED);
      if (more) {
        append_line(batch->lines, entry.source);
        batch->rows.push_back(std::move(entry.source));
        if (batch->lines.size() < LANE_LOAD_BYTES) continue;
      }
      if (!batch->rows.empty() && !queue.push(std::move(batch))) break;
      batch = std::make_unique<Load>();
      if (run.progress && done != told) run.progress(told = done);
      if (!run.check_cancelled()) {
        queue.stop();
        break;
      }
      if (!more) break;
    }
  } catch (const std::exception& error) {  // Glib::Error too
    run.stop(error.what(), "");
    queue.stop();
  }
  queue.end();
  for (auto& thread : threads) thread.join();
  if (run.progress) run.progress(done);

  run.written.atomic = true;
  for (const auto& lane : lanes) {
    run.written.inserted += lane.inserted;
    if (run.written.failure.empty() && !lane.failure.empty()) {
      run.written.message = lane.message;
      run.written.failure = lane.failure;
    }
  }
  // A stop asked for while the last loads ran still leaves the table as it was.
  if (run.written.failure.empty()) run.check_cancelled();
  if (!run.written.failure.empty()) {
    for (const auto& session : sessions.each) {
      try {
        session->execute_no_query("ROLLBACK AND NO CHAIN NO RELEASE");
      } catch (const Glib::Error& error) {
        g_debug("a lane's rollback: %s", error.what());
      }
    }
    return true;
  }
  // The lanes commit one after another: one that fails after others did leaves the table partly
  // written, and says by how many rows.
  std::int64_t committed = 0;
  for (std::size_t i = 0; i < sessions.each.size(); ++i) {
    try {
      sessions.each[i]->execute_no_query("COMMIT AND NO CHAIN NO RELEASE");
      committed += lanes[i].inserted;
    } catch (const Glib::Error& error) {
      run.stop(std::string("The changes could not be committed: ") + error.what(), "");
      if (committed) {
        run.written.atomic = false;
        run.written.inserted = committed;
      }
      for (std::size_t j = i + 1; j < sessions.each.size(); ++j) {
        try {
          sessions.each[j]->execute_no_query("ROLLBACK AND NO CHAIN NO RELEASE");
        } catch (const Glib::Error&) {
        }
      }
      return true;
    }
  }
  run.written.committed = true;
  return true;
}

}  // namespace orvandel::vossa::transform
