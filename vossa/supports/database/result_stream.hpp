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
class ColumnModel;
class TableModel;
}  // namespace orvandel::model::data
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::providers::contracts {
class IDataReader;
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
  // What follows the first batch.
  enum class Rest {
    // Batches, when asked for (fetch_more) or by themselves (background).
    BATCHES,
    // Rows read to the end and counted, none kept but those asked for with want(): the count of a
    // large result without its memory.
    COUNT,
    // Nothing: the statement is stopped on the server (a page of a result read again).
    STOP,
  };
  struct Settings {
    // Rows of the first batch, handed over at once.
    unsigned first_rows = 1000;
    // Rows of each later batch.
    unsigned batch_rows = 1000;
    // Reads on to the end without being asked.
    bool background = false;
    // Rows before the first batch, read and counted but not kept.
    std::uint64_t skip = 0;
    Rest rest = Rest::BATCHES;
    // While the rest is counted, the rows of the result's last page of this many rows are kept (0:
    // none), so that the last page shows without reading the whole result again.
    unsigned last_page_rows = 0;
  };
  // A batch: its rows (with the result's columns) and the rows read so far, these included. The first
  // batch comes even when the result has no rows.
  using RowsCallback = std::function<void(const Glib::RefPtr<model::data::TableModel>& rows, std::uint64_t count)>;
  // Once, at the end: the rows read, and the failure (null after the last row or a stop).
  using EndCallback = std::function<void(std::uint64_t count, std::exception_ptr error)>;
  // The rows read so far, a few times a second while the rest is counted.
  using CountCallback = std::function<void(std::uint64_t count)>;

  static std::shared_ptr<ResultStream> start(std::shared_ptr<contracts::database::IConnection> connection,
                                             std::string sql, Settings settings, RowsCallback on_rows,
                                             EndCallback on_end, Glib::RefPtr<Gio::Cancellable> cancellable = {},
                                             CountCallback on_count = {});

  // While the rest is counted: asks for `rows` rows from the 0-based position `first`, handed over as
  // one batch when read (fewer at the end of the result). False when the stream has read past
  // `first` or ended: those rows are gone, and only a new read of the query gives them.
  bool want(std::uint64_t first, unsigned rows);
  // Asks for the next batch; nothing when one is asked for already or the stream ended.
  void fetch_more();
  // Stops reading; the end callback follows with the rows read until then. A statement still running
  // on the server is stopped there, so that the rest of its result is not read to be let go.
  void stop();
  // The rows read so far (those skipped and counted included), from any thread.
  std::uint64_t get_count() const { return m_count.load(); }
  bool get_finished() const { return m_finished.load(); }
  // Once the stream has ended (on the main loop): the rows of the last page that
  // Settings::last_page_rows asked to keep, a new model on each call, and the position of its
  // first row; null when none were kept (the result ended within its first batch, or it failed).
  Glib::RefPtr<model::data::TableModel> last_page() const;
  std::uint64_t get_last_page_first() const { return m_last_page_first; }

private:
  ResultStream() = default;
  // On the worker.
  void run(contracts::database::IConnection& connection);
  // Waits until the batch may be read; false when the stream is to stop.
  bool wait_for_turn(bool asked);
  bool cancelled() const;
  bool stopping() const;
  // On the worker: hands a batch to the main loop.
  void hand_over(const Glib::RefPtr<model::data::TableModel>& rows);
  void report_count();
  // On the worker: reads to the end, keeping only the rows asked for.
  void count_rest(providers::contracts::IDataReader& reader,
                  const std::function<Glib::RefPtr<model::data::TableModel>()>& new_batch,
                  const std::function<void(model::data::TableModel&)>& append);
  // On the worker, while counting: keeps the row at `position` when it is on the page kept last.
  void keep_row(const providers::contracts::IDataReader& reader, std::uint64_t position, std::size_t columns);

  std::string m_sql;
  Settings m_settings;
  // The connection whose worker runs the stream, to stop its statement on the server.
  std::weak_ptr<contracts::database::IConnection> m_connection;
  std::atomic<bool> m_reading{false};
  RowsCallback m_on_rows;
  EndCallback m_on_end;
  CountCallback m_on_count;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_asked = false;
  std::atomic<bool> m_stopped{false};
  // Batches handed to the main loop and not yet taken.
  int m_in_flight = 0;
  std::atomic<std::uint64_t> m_count{0};
  std::atomic<bool> m_finished{false};
  // Rows asked for while counting (none while m_want_rows is 0); guarded by m_lock.
  std::uint64_t m_want_first = 0;
  unsigned m_want_rows = 0;
  // A count on its way to the main loop.
  std::atomic<bool> m_count_posted{false};

  // Rows of a page as bytes: one copy per row is all the count pays for keeping them.
  struct PageRows {
    std::string bytes;
    // Per cell: its end in `bytes`, or NULL_CELL.
    std::vector<std::size_t> ends;
    // The position of its first row.
    std::uint64_t first = 0;
  };
  static constexpr std::size_t NULL_CELL = static_cast<std::size_t>(-1);
  // Written on the worker until the end is handed to the main loop, read there after it.
  PageRows m_page_rows;
  std::vector<std::shared_ptr<model::data::ColumnModel>> m_columns;
  bool m_last_page_kept = false;
  std::uint64_t m_last_page_first = 0;
};

}  // namespace orvandel::vossa::supports::database
