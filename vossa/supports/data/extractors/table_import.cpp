/*
 * Moves rows from a source into a table with at most one batch being sent while another is read or
 * waits. read_ahead runs read_batch on a worker, on_read parks the result in m_ahead, send_next
 * gives it to the runner, and sent counts the outcomes and starts the next round until finish
 * calls the callback. The state flags change on the main loop only, so they need no lock. The
 * queued lambdas share ownership of the object, which keeps it alive between steps.
 */
#include "vossa/supports/data/extractors/table_import.hpp"

#include <glibmm/i18n.h>

#include "vossa/foundation/logging_service.hpp"

namespace orvandel::vossa::supports::data::extractors {

using foundation::AsyncResult;

namespace {

// The pointer must not be null, as rethrowing a null one is undefined; callers make sure an error
// is there.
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
                        Prepare prepare, Runner runner, contracts::data::ProgressCallback progress,
                        foundation::AsyncCallback<std::int64_t> callback) {
  // The constructor is private, so make_shared could not reach it.
  std::shared_ptr<TableImport> self(new TableImport());
  self->m_settings = std::move(settings);
  self->m_source = std::move(source);
  self->m_statements = std::move(statements);
  self->m_runner = std::move(runner);
  self->m_progress = std::move(progress);
  self->m_callback = std::move(callback);
  if (!prepare || !self->m_statements->can_load()) {
    foundation::invoke_on_main_loop([self] { self->read_ahead(); });
    return;
  }
  prepare(*self->m_statements, [self](bool load) {
    // Set before the first read, because read_batch chooses between load lines and INSERT values
    // by it on the worker.
    self->m_load = load;
    self->read_ahead();
  });
}

void TableImport::fail(std::exception_ptr error, foundation::AsyncCallback<std::int64_t> callback) {
  foundation::invoke_on_main_loop([error, callback = std::move(callback)] {
    if (callback) callback(std::make_shared<AsyncResult<std::int64_t>>(error));
  });
}

// Stops at a limit, at the end, at a source error or at a row that cannot be converted. At most
// one of the last three is recorded, and the rows read before it are still returned for sending.
TableImport::Pending TableImport::read_batch() {
  Pending pending;
  pending.batch = {m_statements->get_schema(),
                   m_statements->get_table_name(),
                   {m_statements->get_head(), m_statements->get_tail(), {}},
                   {},
                   {},
                   m_statements};
  if (m_load) {
    pending.batch.load_sql = m_statements->load_statement();
    // Grown once: a batch's text is megabytes.
    pending.batch.load_data.reserve(BATCH_BYTES + (64 << 10));
  }
  std::vector<std::string>& statements = pending.batch.rows.rows;
  std::string& lines = pending.batch.load_data;
  std::size_t bytes = 0;
  ImportRow row;
  // Both limits are tested before a row is read, so the last row may carry the text past 8 MiB;
  // the extra 64 KiB reserved for load lines absorbs that unless the row is larger.
  while (pending.rows.size() < BATCH_ROWS && bytes < BATCH_BYTES) {
    // One ImportRow serves the whole batch and keeps its capacity; clearing it stops values of the
    // previous row from leaking into the next.
    row.names.clear();
    row.values.clear();
    row.failure.clear();
    try {
      if (!m_source(row)) {
        pending.at_end = true;
        break;
      }
    } catch (...) {
      pending.source_error = std::current_exception();
      break;
    }
    // Counted before conversion and across batches, so a failed row has its number too and later
    // numbers still match the source.
    ++m_row;
    std::exception_ptr error;
    if (row.failure.empty()) {
      try {
        if (m_load) {
          m_statements->append_load_line(lines, row.names, row.values);
          bytes = lines.size();
        } else {
          std::string sql = m_statements->build_row(row.names, row.values);
          bytes += sql.size();
          statements.push_back(std::move(sql));
        }
      } catch (...) {
        error = std::current_exception();
      }
    }
    if (!row.failure.empty() || error) {
      // The rows before it go first, so that the log keeps the rows' order.
      pending.unreadable = FailedRow{m_row, row.failure.empty() ? message_of(error) : row.failure, error};
      break;
    }
    // Only converted rows are listed, which keeps entry i in step with statement or line i, and so
    // with outcome i.
    pending.rows.push_back(m_row);
  }
  return pending;
}

void TableImport::read_ahead() {
  // These guards make extra calls harmless, so each step can simply ask for more reading.
  if (m_finished || m_reading || m_read_paused || m_ahead) return;
  m_reading = true;
  auto self = shared_from_this();
  foundation::run_on_worker([self] {
    auto pending = std::make_shared<Pending>(self->read_batch());
    foundation::invoke_on_main_loop([self, pending] {
      // Cleared on the main loop, not on the worker, so that finish can rely on it when deciding
      // whether the source is still in use.
      self->m_reading = false;
      self->on_read(std::move(*pending));
    });
  });
}

void TableImport::on_read(Pending pending) {
  if (m_finished) {
    // The source was kept for the read that was under way.
    m_source = nullptr;
    return;
  }
  // Nothing is read past a row that stops the reading until that row is dealt with.
  if (pending.ends_reading()) m_read_paused = true;
  m_ahead = std::move(pending);
  send_next();
}

void TableImport::send_next() {
  if (m_finished || m_sending || !m_ahead) return;
  Pending pending = std::move(*m_ahead);
  m_ahead.reset();
  // Nothing to send: the first row read already failed, or the source ended or broke. An empty
  // source comes through here and finishes with 0 rows.
  if (pending.rows.empty()) {
    after_batch(pending);
    read_ahead();
    return;
  }
  m_sending = true;
  auto self = shared_from_this();
  auto shared = std::make_shared<Pending>(std::move(pending));
  // The bulky text goes to the runner, while the row numbers and the reason reading ended stay
  // behind for the outcomes.
  Batch batch = std::move(shared->batch);
  m_runner(std::move(batch), !m_settings.continue_on_error, [self, shared](std::vector<Outcome> outcomes) {
    self->m_sending = false;
    self->sent(*shared, outcomes);
  });
  // The connection sends those rows; the next ones are read meanwhile.
  read_ahead();
}

void TableImport::sent(const Pending& pending, const std::vector<Outcome>& outcomes) {
  const auto& rows = pending.rows;
  for (std::size_t i = 0; i < rows.size() && i < outcomes.size() && outcomes[i].ran; ++i) {
    if (BulkInsert::is_connection_lost(outcomes[i].error)) {
      // Nothing after it reached the server: the import fails, whatever continue-on-error says.
      const std::string message = Glib::ustring::compose(_("the connection was lost after %1 rows were stored: %2"),
                                                         m_imported, message_of(outcomes[i].error));
      foundation::LoggingService::error(nullptr, message);
      // The server's code is kept when the error is a Glib::Error; otherwise it stays -1.
      int code = -1;
      try {
        std::rethrow_exception(outcomes[i].error);
      } catch (const Glib::Error& error) {
        code = error.code();
      } catch (...) {
      }
      return finish(std::make_exception_ptr(Glib::Error(g_quark_from_static_string("default"), code, message)));
    }
    if (!outcomes[i].warning.empty())
      foundation::LoggingService::warning(
          nullptr, Glib::ustring::compose("create row warning:%1 -> %2", rows[i], outcomes[i].warning).raw());
    if (outcomes[i].error) {
      // False means finish has already run, so the remaining outcomes are left alone.
      if (!failed_row(rows[i], message_of(outcomes[i].error), outcomes[i].error)) return;
      continue;
    }
    ++m_imported;
    if (m_progress && ++m_handled % contracts::data::PROGRESS_BATCH_ROWS == 0)
      m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  }
  // Catches rows that have no outcome or never ran. With 5 rows and 3 successful outcomes in the
  // first batch, 3 are counted and the import ends with this error.
  if (outcomes.size() < rows.size() || (!outcomes.empty() && !outcomes.back().ran))
    return finish(std::make_exception_ptr(
        Glib::Error(g_quark_from_static_string("default"), -1,
                    Glib::ustring::compose(_("rows were not sent; %1 rows were stored"), m_imported))));
  Pending rest;
  rest.unreadable = pending.unreadable;
  rest.source_error = pending.source_error;
  rest.at_end = pending.at_end;
  after_batch(rest);
  // Sends a batch that was read meanwhile. If none waits, as after a bad row paused the reading,
  // this returns at once and the read_ahead below resumes it.
  send_next();
  read_ahead();
}

void TableImport::after_batch(Pending& pending) {
  if (pending.unreadable) {
    FailedRow failed = std::move(*pending.unreadable);
    pending.unreadable.reset();
    if (!failed_row(failed.row, failed.message, failed.error)) return;
    // Reading resumes only after a skipped row; after a source error or the end it stays paused,
    // as the import finishes.
    m_read_paused = false;
  }
  if (pending.source_error) return finish(pending.source_error);
  if (pending.at_end) return finish(nullptr);
}

bool TableImport::failed_row(std::uint64_t row, const std::string& message, std::exception_ptr error) {
  std::string line = m_settings.failure_line ? m_settings.failure_line(row, message) : message;
  foundation::LoggingService::error(nullptr, line);
  // Failed rows count towards the reporting interval, but the figure reported is the number of
  // rows stored.
  if (m_progress && ++m_handled % contracts::data::PROGRESS_BATCH_ROWS == 0)
    m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  if (m_settings.continue_on_error) return true;
  // A row refused by the source itself has only a message, so an error is built from it.
  finish(error ? error : std::make_exception_ptr(Glib::Error(g_quark_from_static_string("default"), -1, message)));
  return false;
}

void TableImport::finish(std::exception_ptr error) {
  if (m_finished) return;
  // Set before progress and callback run, so anything they trigger finds the import already ended.
  m_finished = true;
  m_ahead.reset();
  if (m_progress && !error) m_progress(m_settings.total, static_cast<std::uint64_t>(m_imported), {});
  auto callback = std::move(m_callback);
  // A read under way still uses the source: it lets it go when it comes back.
  if (!m_reading) m_source = nullptr;
  if (!callback) return;
  if (error) callback(std::make_shared<AsyncResult<std::int64_t>>(error));
  else callback(std::make_shared<AsyncResult<std::int64_t>>(m_imported));
}

}  // namespace orvandel::vossa::supports::data::extractors
