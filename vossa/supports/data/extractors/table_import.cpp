#include "vossa/supports/data/extractors/table_import.hpp"

#include "vossa/foundation/logging_service.hpp"

namespace orvandel::vossa::supports::data::extractors {

using foundation::AsyncResult;

namespace {

std::string message_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& e) {
    return e.what();
  } catch (const std::exception& e) {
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
  while (true) {
    ImportRow row;
    try {
      if (!m_source(row)) return finish(nullptr);
    } catch (...) {
      return finish(std::current_exception());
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
      if (!failed_row(row.failure.empty() ? message_of(error) : row.failure, error)) return;
      continue;
    }
    auto self = shared_from_this();
    m_runner(sql, [self](std::exception_ptr failure) { self->sent(failure); });
    return;
  }
}

void TableImport::sent(std::exception_ptr error) {
  if (error) {
    if (!failed_row(message_of(error), error)) return;
  } else {
    ++m_imported;
    if (m_progress && ++m_handled % contracts::data::PROGRESS_BATCH_ROWS == 0)
      m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  }
  next();
}

bool TableImport::failed_row(const std::string& message, std::exception_ptr error) {
  std::string line = m_settings.failure_line ? m_settings.failure_line(m_row, message) : message;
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
