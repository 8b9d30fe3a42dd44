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
#include "vossa/supports/data/extractors/import_statements.hpp"

namespace orvandel::vossa::supports::data::extractors {

// One source row of an import: its source column names and values (nullopt is NULL), or why it
// cannot be imported.
struct ImportRow {
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> values;
  std::string failure;
};

// Runs an import on the main loop: every row becomes one statement, run in row order one at a time
// on the connection. Rows are read a batch ahead and the batch's statements go to the connection's
// worker in one hand-over (a hand-over per row would cost more than the statement itself); the next
// batch is read only after the last one completed. A failed row (its statement failed, or the
// source said why it cannot be imported) is logged at error level on the main logger and skipped
// while continue-on-error is on; otherwise the rows after it are not sent and the import ends with
// its error. The result is the number of rows whose statement succeeded. Progress is reported per
// batch of rows and at the end.
class TableImport : public std::enable_shared_from_this<TableImport> {
public:
  // Gives the next row; false at the end. A Glib::Error it throws ends the import.
  using RowSource = std::function<bool(ImportRow& row)>;
  // What became of one statement of a batch.
  struct Outcome {
    bool ran = false;            // false: not sent, an earlier statement's failure stopped the batch
    std::exception_ptr error;    // null when the statement succeeded
  };
  // Runs the statements in order, each on its own, stopping at the first failure when
  // `stop_on_error`; calls `done` on the main loop once with one outcome per statement.
  using Runner = std::function<void(std::vector<std::string> statements, bool stop_on_error,
                                    std::function<void(std::vector<Outcome>)> done)>;
  // Rows read ahead into one batch, at most.
  static constexpr std::size_t BATCH_ROWS = 256;
  static constexpr std::size_t BATCH_BYTES = 1 << 20;
  // The log line of a failed row, from its number (the first data row is 1) and the error message.
  using FailureLine = std::function<std::string(std::uint64_t row, const std::string& message)>;

  struct Settings {
    bool continue_on_error = true;
    std::uint64_t total = 0;  // rows of the source when known
    FailureLine failure_line;
  };

  // Starts the import; `callback` runs on the main loop when it has ended, never before start()
  // returned.
  static void start(Settings settings, RowSource source, std::shared_ptr<const ImportStatements> statements,
                    Runner runner, contracts::data::ProgressCallback progress,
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

  void next();
  void sent(const std::vector<std::uint64_t>& rows, const std::vector<Outcome>& outcomes);
  // What was met while reading the last batch: a row that cannot be imported, the end, a failure.
  void after_batch();
  // False when the import ends with the row's error.
  bool failed_row(std::uint64_t row, const std::string& message, std::exception_ptr error);
  void finish(std::exception_ptr error);

  Settings m_settings;
  RowSource m_source;
  std::shared_ptr<const ImportStatements> m_statements;
  Runner m_runner;
  contracts::data::ProgressCallback m_progress;
  foundation::AsyncCallback<std::int64_t> m_callback;
  std::uint64_t m_row = 0;
  std::uint64_t m_handled = 0;
  std::int64_t m_imported = 0;
  std::optional<FailedRow> m_unreadable;
  std::exception_ptr m_source_error;
  bool m_at_end = false;
};

}  // namespace orvandel::vossa::supports::data::extractors
