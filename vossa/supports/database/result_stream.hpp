#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <giomm/cancellable.h>
#include <glibmm/refptr.h>

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database {

// The rows of a query as they arrive, without waiting for the last one: the statement runs on the
// connection's worker, which hands the first rows to the main loop as soon as they are read, then
// reads on in batches, when asked (fetch_more) or by itself to the end (background). Each batch is a
// model of its own rows; the stream keeps none of them, and it reads the next batch only once the
// main loop has taken the one before, so memory holds what the caller keeps and a batch or two.
//
// While the stream is open the connection runs nothing else: its later calls wait behind it (the
// stream holds the worker). stop() ends it: reading stops and the rest of the result is let go.
// Every callback runs on the main loop, none after the cancellable was cancelled (a cancel stops
// the stream as well).
class ResultStream : public std::enable_shared_from_this<ResultStream> {
public:
  struct Settings {
    // Rows of the first batch, handed over at once.
    unsigned first_rows = 1000;
    // Rows of each later batch.
    unsigned batch_rows = 1000;
    // Reads on to the end without being asked.
    bool background = false;
  };
  // A batch: its rows (with the result's columns) and the rows read so far, these included. The first
  // batch comes even when the result has no rows.
  using RowsCallback = std::function<void(const Glib::RefPtr<model::data::TableModel>& rows, std::uint64_t count)>;
  // Once, at the end: the rows read, and the failure (null after the last row or a stop).
  using EndCallback = std::function<void(std::uint64_t count, std::exception_ptr error)>;

  static std::shared_ptr<ResultStream> start(std::shared_ptr<contracts::database::IConnection> connection,
                                             std::string sql, Settings settings, RowsCallback on_rows,
                                             EndCallback on_end, Glib::RefPtr<Gio::Cancellable> cancellable = {});

  // Asks for the next batch; nothing when one is asked for already or the stream ended.
  void fetch_more();
  // Stops reading; the end callback follows with the rows read until then. A statement still running
  // on the server is stopped there, so that the rest of its result is not read to be let go.
  void stop();
  // The rows read so far, from any thread.
  std::uint64_t get_count() const { return m_count.load(); }
  bool get_finished() const { return m_finished.load(); }

private:
  ResultStream() = default;
  // On the worker.
  void run(contracts::database::IConnection& connection);
  // Waits until the batch may be read; false when the stream is to stop.
  bool wait_for_turn(bool asked);
  bool cancelled() const;

  std::string m_sql;
  Settings m_settings;
  // The connection whose worker runs the stream, to stop its statement on the server.
  std::weak_ptr<contracts::database::IConnection> m_connection;
  std::atomic<bool> m_reading{false};
  RowsCallback m_on_rows;
  EndCallback m_on_end;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_asked = false;
  bool m_stopped = false;
  // Batches handed to the main loop and not yet taken.
  int m_in_flight = 0;
  std::atomic<std::uint64_t> m_count{0};
  std::atomic<bool> m_finished{false};
};

}  // namespace orvandel::vossa::supports::database
