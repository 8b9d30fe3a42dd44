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

// Runs an import on the main loop: reads a row, sends its one statement, and reads the next row
// only after the statement completed. A failed row (its statement failed, or the source said why it
// cannot be imported) is logged at error level on the main logger and skipped while
// continue-on-error is on, else it ends the import with its error. The result is the number of
// rows whose statement succeeded. Progress is reported per batch of rows and at the end.
class TableImport : public std::enable_shared_from_this<TableImport> {
public:
  // Gives the next row; false at the end. A Glib::Error it throws ends the import.
  using RowSource = std::function<bool(ImportRow& row)>;
  // Sends one statement and calls `done` on the main loop once it completed, with its error or null.
  using Runner = std::function<void(const std::string& sql, std::function<void(std::exception_ptr)> done)>;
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
  void next();
  void sent(std::exception_ptr error);
  // False when the import ends with the row's error.
  bool failed_row(const std::string& message, std::exception_ptr error);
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
};

}  // namespace orvandel::vossa::supports::data::extractors
