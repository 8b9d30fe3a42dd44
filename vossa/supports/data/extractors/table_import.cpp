#include "vossa/supports/data/extractors/table_import.hpp"

#include "vossa/foundation/logging_service.hpp"

namespace orvandel::vossa::supports::data::extractors {

using foundation::AsyncResult;

namespace {

std::string message_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {  // Glib::Error too
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

void TableImport::start(Settings settings, RowSource source, std::shared_ptr<const ImportStatements> statements,
                        Runner runner, contracts::data::ProgressCallback progress,
                        foundation::AsyncCallback<std::int64_t> callback) {
  std::shared_ptr<TableImport> self(new TableImport());
  self->m_settings = std::move(settings);
  self->m_source = std::move(source);
  self->m_statements = std::move(statements);
  self->m_runner = std::move(runner);
  self->m_progress = std::move(progress);
  self->m_callback = std::move(callback);
  foundation::invoke_on_main_loop([self] { self->next(); });
}

void TableImport::fail(std::exception_ptr error, foundation::AsyncCallback<std::int64_t> callback) {
  foundation::invoke_on_main_loop([error, callback = std::move(callback)] {
    if (callback) callback(std::make_shared<AsyncResult<std::int64_t>>(error));
  });
}

void TableImport::next() {
  std::vector<std::string> statements;
  std::vector<std::uint64_t> rows;
  std::size_t bytes = 0;
  while (statements.size() < BATCH_ROWS && bytes < BATCH_BYTES) {
    ImportRow row;
    try {
      if (!m_source(row)) {
        m_at_end = true;
        break;
      }
    } catch (...) {
      m_source_error = std::current_exception();
      break;
    }
    ++m_row;
    std::string sql;
    std::exception_ptr error;
    if (row.failure.empty()) {
      try {
        sql = m_statements->build(row.names, row.values);
      } catch (...) {
        error = std::current_exception();
      }
    }
    if (!row.failure.empty() || error) {
      // The rows before it go first, so that the log keeps the rows' order.
      m_unreadable = FailedRow{m_row, row.failure.empty() ? message_of(error) : row.failure, error};
      break;
    }
    bytes += sql.size();
    rows.push_back(m_row);
    statements.push_back(std::move(sql));
  }
  if (statements.empty()) return after_batch();
  auto self = shared_from_this();
  m_runner(std::move(statements), !m_settings.continue_on_error,
           [self, rows = std::move(rows)](std::vector<Outcome> outcomes) { self->sent(rows, outcomes); });
}

void TableImport::sent(const std::vector<std::uint64_t>& rows, const std::vector<Outcome>& outcomes) {
  for (std::size_t i = 0; i < rows.size() && i < outcomes.size() && outcomes[i].ran; ++i) {
    if (outcomes[i].error) {
      if (!failed_row(rows[i], message_of(outcomes[i].error), outcomes[i].error)) return;
      continue;
    }
    ++m_imported;
    if (m_progress && ++m_handled % contracts::data::PROGRESS_BATCH_ROWS == 0)
      m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  }
  after_batch();
}

void TableImport::after_batch() {
  if (m_unreadable) {
    FailedRow failed = std::move(*m_unreadable);
    m_unreadable.reset();
    if (!failed_row(failed.row, failed.message, failed.error)) return;
  }
  if (m_source_error) return finish(m_source_error);
  if (m_at_end) return finish(nullptr);
  next();
}

bool TableImport::failed_row(std::uint64_t row, const std::string& message, std::exception_ptr error) {
  std::string line = m_settings.failure_line ? m_settings.failure_line(row, message) : message;
  foundation::LoggingService::error(nullptr, line);
  if (m_progress && ++m_handled % contracts::data::PROGRESS_BATCH_ROWS == 0)
    m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  if (m_settings.continue_on_error) return true;
  finish(error ? error : std::make_exception_ptr(Glib::Error(g_quark_from_static_string("default"), -1, message)));
  return false;
}

void TableImport::finish(std::exception_ptr error) {
  if (m_progress && !error) m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  auto callback = std::move(m_callback);
  m_source = nullptr;
  if (!callback) return;
  if (error)
    callback(std::make_shared<AsyncResult<std::int64_t>>(error));
  else
    callback(std::make_shared<AsyncResult<std::int64_t>>(m_imported));
}

}  // namespace orvandel::vossa::supports::data::extractors
