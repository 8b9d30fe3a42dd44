#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vossa/contracts/data/progress_callback.hpp"
#include "vossa/foundation/async.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/data/extractors/import_statements.hpp"

namespace orvandel::vossa::supports::data::extractors {

// One source row of an import: its source column names and values (nullopt is NULL), or why it
// cannot be imported. Empty names mean the source names the statements were made with.
struct ImportRow {
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> values;
  std::string failure;
};

// Runs an import: every row has its statement, and rows that add to the table share multi-row
// statements (BulkInsert), in row order, on the connection; where the target allows, rows that add
// to the table go in LOAD DATA LOCAL INFILE statements instead, their lines converted here.
// Rows are read and converted a batch ahead on a worker thread (never on the main loop), and the
// batch goes to the connection's worker in one hand-over; while the connection sends it, the next
// batch is read, and it is sent only after the last one completed (and dropped when that one ended
// the import). Only the hand-overs and the outcomes pass through the main loop.
// A failed row (its statement failed, or the source said why it cannot be imported) is logged at
// error level on the main logger and skipped while continue-on-error is on; otherwise the rows after
// it are not sent and the import ends with its error. A warning the server gave for a row is logged
// at warning level. A lost connection always ends the import, with an error that says how many rows
// were stored. The result is the number of rows whose statement succeeded. Progress is reported per
// batch of rows and at the end.
class TableImport : public std::enable_shared_from_this<TableImport> {
public:
  // Gives the next row; false at the end. A Glib::Error it throws ends the import. Called on worker
  // threads, one call at a time.
  using RowSource = std::function<bool(ImportRow& row)>;
  using Outcome = BulkInsert::Outcome;
  // The rows of one hand-over, for the table `schema`.`table`: INSERT values (`rows`), or the lines
  // of one LOAD DATA statement (`load_sql`, `load_data`: one line per row, in order).
  struct Batch {
    std::string schema;
    std::string table;
    RowGroup rows;
    std::string load_sql;
    std::string load_data;
    std::shared_ptr<const ImportStatements> statements;
    bool is_load() const { return !load_sql.empty(); }
  };
  // Runs the rows in order (BulkInsert::run), stopping at the first failure when `stop_on_error`;
  // calls `done` on the main loop once with one outcome per row.
  using Runner = std::function<void(Batch batch, bool stop_on_error, std::function<void(std::vector<Outcome>)> done)>;
  // Tells `done`, on the main loop, whether the target takes the rows in LOAD DATA statements.
  using Prepare = std::function<void(const ImportStatements& statements, std::function<void(bool load)> done)>;
  // Rows read ahead into one batch, at most. Each batch pays a transaction of its own and a turn of
  // the main loop between the server's answer and the next send: most rows fill the bytes first.
  static constexpr std::size_t BATCH_ROWS = 100000;
  static constexpr std::size_t BATCH_BYTES = 8 << 20;
  // The log line of a failed row, from its number (the first data row is 1) and the error message.
  using FailureLine = std::function<std::string(std::uint64_t row, const std::string& message)>;

  struct Settings {
    bool continue_on_error = true;
    std::uint64_t total = 0;  // rows of the source when known
    FailureLine failure_line;
  };

  // Starts the import; `callback` runs on the main loop when it has ended, never before start()
  // returned. Without `prepare` the rows go in INSERT statements.
  static void start(Settings settings, RowSource source, std::shared_ptr<const ImportStatements> statements,
                    Prepare prepare, Runner runner, contracts::data::ProgressCallback progress,
                    foundation::AsyncCallback<std::int64_t> callback);
  // Completes `callback` with an error on the main loop (an import that could not start).
  static void fail(std::exception_ptr error, foundation::AsyncCallback<std::int64_t> callback);

private:
  TableImport() = default;
  struct FailedRow {
    std::uint64_t row = 0;
    std::string message;
    std::exception_ptr error;
  };

  // The rows read into one hand-over, and what ended the reading: a row that cannot be imported,
  // a failure of the source, the end.
  struct Pending {
    Batch batch;
    std::vector<std::uint64_t> rows;
    std::optional<FailedRow> unreadable;
    std::exception_ptr source_error;
    bool at_end = false;
    bool ends_reading() const { return unreadable || source_error || at_end; }
  };

  // On a worker thread.
  Pending read_batch();
  // Reads the next batch on a worker, unless one is read, waits, or reading paused.
  void read_ahead();
  void on_read(Pending pending);
  // Sends the batch read ahead when nothing is being sent.
  void send_next();
  void sent(const Pending& pending, const std::vector<Outcome>& outcomes);
  // What was met while reading the batch, once its rows are done.
  void after_batch(Pending& pending);
  // False when the import ends with the row's error.
  bool failed_row(std::uint64_t row, const std::string& message, std::exception_ptr error);
  void finish(std::exception_ptr error);

  Settings m_settings;
  RowSource m_source;
  std::shared_ptr<const ImportStatements> m_statements;
  Runner m_runner;
  contracts::data::ProgressCallback m_progress;
  foundation::AsyncCallback<std::int64_t> m_callback;
  bool m_load = false;
  // Touched by the reading worker only while m_reading.
  std::uint64_t m_row = 0;
  // Main loop only.
  std::uint64_t m_handled = 0;
  std::int64_t m_imported = 0;
  std::optional<Pending> m_ahead;
  bool m_reading = false;
  bool m_read_paused = false;
  bool m_sending = false;
  bool m_finished = false;
};

}  // namespace orvandel::vossa::supports::data::extractors
