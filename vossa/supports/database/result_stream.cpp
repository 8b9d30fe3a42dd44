/*
 * Runs one query on a connection's worker and passes its rows to the main loop in batches,
 * followed by an end callback with the count and any error. After the first batch the rest is
 * fetched on demand or in the background, only counted, or given up, as the settings say. The
 * worker and the callers meet through flags guarded by one lock and a condition variable that
 * wakes the worker between batches. While counting, a caller can still ask for a range of rows
 * ahead of the count, and the last page is kept as text for use after the end.
 */
#include "vossa/supports/database/result_stream.hpp"

#include <chrono>
#include <vector>

#include "marnel/data/table_model.hpp"
#include "marnel/data/table_rows.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::vossa::supports::database {

namespace {
// How often a running count reaches the main loop.
constexpr auto count_interval = std::chrono::milliseconds(100);
}  // namespace

std::shared_ptr<ResultStream> ResultStream::start(std::shared_ptr<contracts::database::IConnection> connection,
                                                  std::string sql, Settings settings, RowsCallback on_rows,
                                                  EndCallback on_end, Glib::RefPtr<Gio::Cancellable> cancellable,
                                                  CountCallback on_count) {
  std::shared_ptr<ResultStream> self(new ResultStream());
  self->m_sql = std::move(sql);
  self->m_settings = settings;
  // Sizes of 0 are raised to 1: with an empty batch size run would read nothing, still believe
  // more rows follow, and hand over empty batches without end.
  if (self->m_settings.first_rows == 0) self->m_settings.first_rows = 1;
  if (self->m_settings.batch_rows == 0) self->m_settings.batch_rows = 1;
  self->m_on_rows = std::move(on_rows);
  self->m_on_end = std::move(on_end);
  self->m_on_count = std::move(on_count);
  self->m_cancellable = std::move(cancellable);
  // The handler holds the stream weakly because the stream owns the cancellable; a strong pointer
  // would keep both alive in a cycle.
  if (self->m_cancellable)
    self->m_cancellable->signal_cancelled().connect([weak = std::weak_ptr<ResultStream>(self)] {
      if (auto stream = weak.lock()) stream->stop();
    });
  self->m_connection = connection;
  auto* target = connection.get();
  // The task owns the stream and the connection until run returns, which keeps the raw pointer
  // valid.
  connection->submit([self, connection, target] { self->run(*target); });
  return self;
}

// The request is a flag, not a counter: it is remembered if the worker is not waiting yet, but two
// calls before the worker takes it yield one batch.
void ResultStream::fetch_more() {
  std::lock_guard guard(m_lock);
  m_asked = true;
  m_changed.notify_all();
}

// Asks for rows by zero-based position in the whole result while it is being counted. With 100
// rows skipped and 50 in the first batch, 150 is the lowest position accepted. False means that
// these rows will not come from this stream's count.
bool ResultStream::want(std::uint64_t first, unsigned rows) {
  std::lock_guard guard(m_lock);
  // The position moves on under this lock, so a row at `first` is read after this answer.
  if (rows == 0 || m_finished || m_stopped || m_settings.rest != Rest::COUNT || m_count.load() > first ||
      first < m_settings.skip + m_settings.first_rows)
    return false;
  m_want_first = first;
  m_want_rows = rows;
  return true;
}

// The flag is set before the kill so that run takes the resulting error for a stop, not a failure.
// The lock is not recursive and run calls this too, so it must be called without the lock held.
void ResultStream::stop() {
  {
    std::lock_guard guard(m_lock);
    if (m_stopped) return;
    m_stopped = true;
    m_changed.notify_all();
  }
  // While the stream runs it holds the worker: the statement running there is its own.
  if (m_reading)
    if (auto connection = m_connection.lock()) connection->kill_query();
}

bool ResultStream::cancelled() const { return m_cancellable && m_cancellable->is_cancelled(); }

// Either condition ends the reading, but only a cancel also silences the callbacks; after a plain
// stop, batches on their way and the end are still delivered.
bool ResultStream::stopping() const { return m_stopped || cancelled(); }

bool ResultStream::wait_for_turn(bool asked) {
  // A cancel is not tested here: it wakes the wait through stop, which sets the flag and notifies.
  std::unique_lock guard(m_lock);
  // One batch at most waits for the main loop; on demand, the caller's request as well.
  m_changed.wait(guard, [&] { return m_stopped || (m_in_flight < 1 && (!asked || m_asked)); });
  if (m_stopped) return false;
  // Used up under the same lock, so the next batch needs a new request.
  if (asked) m_asked = false;
  return true;
}

void ResultStream::hand_over(const Glib::RefPtr<model::data::TableModel>& rows) {
  // Taken now, because the worker may have counted further by the time the callback runs.
  const std::uint64_t count = m_count;
  {
    std::lock_guard guard(m_lock);
    ++m_in_flight;
  }
  auto self = shared_from_this();
  foundation::invoke_on_main_loop([self, rows, count] {
    {
      std::lock_guard guard(self->m_lock);
      // Released before the callback and even after a cancel, so the worker can fill the next
      // batch meanwhile. The callback runs without the lock and may therefore call fetch_more or
      // want.
      --self->m_in_flight;
      self->m_changed.notify_all();
    }
    if (!self->cancelled() && self->m_on_rows) self->m_on_rows(rows, count);
  });
}

void ResultStream::report_count() {
  // One count at a time on its way: a busy main loop gets the latest, not a queue of them.
  if (!m_on_count || m_count_posted.exchange(true)) return;
  auto self = shared_from_this();
  foundation::invoke_on_main_loop([self] {
    // Cleared before the count is read, so a later report can be posted again. Once the stream is
    // finished the count is left to the end callback.
    self->m_count_posted = false;
    if (!self->cancelled() && !self->m_finished && self->m_on_count) self->m_on_count(self->m_count.load());
  });
}

// Reads on to the end of the result, building table rows only for a range set by want; other rows
// just raise the count.
void ResultStream::count_rest(providers::contracts::IDataReader& reader,
                              const std::function<Glib::RefPtr<model::data::TableModel>()>& new_batch,
                              const std::function<void(model::data::TableModel&)>& append) {
  Glib::RefPtr<model::data::TableModel> page;
  auto reported = std::chrono::steady_clock::now();
  const std::size_t columns = m_columns.size();
  while (!stopping() && reader.read()) {
    bool keep = false, last = false;
    std::uint64_t position = 0;
    {
      std::lock_guard guard(m_lock);
      position = m_count.load();
      // For 50 rows wanted from 200, positions 200 to 249 are kept, and 249 is the last as 249 -
      // 200 + 1 is 50. The first comparison also guards the unsigned subtraction against wrapping.
      if (m_want_rows > 0 && position >= m_want_first && position - m_want_first < m_want_rows) {
        keep = true;
        last = position - m_want_first + 1 == m_want_rows;
        if (last) m_want_rows = 0;
      }
      m_count = position + 1;
    }
    keep_row(reader, position, columns);
    if (keep) {
      if (!page) page = new_batch();
      append(*page);
      if (last) {
        hand_over(page);
        page.reset();
      }
    }
    // The clock is read only once in 1024 rows, which keeps the loop cheap.
    if ((m_count.load() & 1023) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now - reported >= count_interval) {
        reported = now;
        report_count();
      }
    }
  }
  // The rows asked for that the result still had.
  if (page && !stopping()) hand_over(page);
  std::lock_guard guard(m_lock);
  m_want_rows = 0;
}

// Keeps the current page as one run of bytes plus the end offset of each cell, avoiding a table
// model for pages that are soon overwritten.
void ResultStream::keep_row(const providers::contracts::IDataReader& reader, std::uint64_t position,
                            std::size_t columns) {
  const unsigned page = m_settings.last_page_rows;
  if (page == 0) return;
  // A page starts afresh at its first row; a page the count came into midway is never whole.
  if (position % page == 0 || m_page_rows.ends.empty()) {
    // With pages of 100 and 1234 rows, the last restart is at position 1200 and 34 rows remain.
    // With exactly 1200 rows, the full page from 1100 stays, since no further row arrives to clear
    // it.
    m_page_rows.bytes.clear();
    m_page_rows.ends.clear();
    m_page_rows.first = position;
  }
  const auto row = reader.get_row();
  for (std::size_t c = 0; c < columns; ++c) {
    if (!row.values[c]) {
      m_page_rows.ends.push_back(NULL_CELL);
      continue;
    }
    m_page_rows.bytes.append(row.values[c], row.lengths[c]);
    m_page_rows.ends.push_back(m_page_rows.bytes.size());
  }
}

// Rebuilds the kept page as a new model on each call; null until the stream has finished or when
// no page was kept.
Glib::RefPtr<model::data::TableModel> ResultStream::last_page() const {
  if (!m_finished || !m_last_page_kept) return {};
  auto rows = model::data::TableModel::create_with_columns(m_columns);
  model::data::name_by_columns(*rows);
  const std::size_t columns = m_columns.size();
  std::vector<const char*> cells(columns);
  std::vector<std::size_t> lengths(columns);
  std::size_t start = 0;
  for (std::size_t at = 0; at + columns <= m_page_rows.ends.size(); at += columns) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t end = m_page_rows.ends[at + c];
      // A NULL cell has no bytes, so the start stays put: "ab", NULL, "c" is stored as "abc" with
      // the ends 2, NULL_CELL, 3, and the third cell runs from 2 to 3.
      if (end == NULL_CELL) {
        cells[c] = nullptr;
        lengths[c] = 0;
        continue;
      }
      cells[c] = m_page_rows.bytes.data() + start;
      lengths[c] = end - start;
      start = end;
    }
    rows->append_text_row(cells.data(), lengths.data());
  }
  return rows;
}

void ResultStream::run(contracts::database::IConnection& connection) {
  std::exception_ptr error;
  std::shared_ptr<providers::contracts::IDataReader> reader;
  // Set before the query is sent, so that a stop can kill it while it is still executing.
  m_reading = true;
  try {
    reader = connection.execute_reader(m_sql);
    const auto columns = static_cast<std::size_t>(reader->get_field_count());
    // Copied because last_page needs the columns after the reader is gone.
    m_columns = reader->get_columns();
    std::vector<const char*> cells(columns);
    std::vector<std::size_t> lengths(columns);
    auto new_batch = [&] {
      auto rows = model::data::TableModel::create_with_columns(reader->get_columns());
      model::data::name_by_columns(*rows);
      return rows;
    };
    auto append = [&](model::data::TableModel& rows) {
      for (std::size_t c = 0; c < columns; ++c) {
        auto text = reader->get_text(static_cast<int>(c));
        // A NULL is a null pointer; an empty text needs a pointer of its own.
        cells[c] = text ? (text->data() ? text->data() : "") : nullptr;
        lengths[c] = text ? text->size() : 0;
      }
      rows.append_text_row(cells.data(), lengths.data());
    };
    // A statement without result columns skips all reading and goes straight to the end callback.
    bool more = columns > 0;
    bool first = more;
    // Rows before the first batch are counted only.
    while (more && m_count < m_settings.skip && !stopping())
      if ((more = reader->read())) ++m_count;
    // The first pass runs even if the skipped rows used up the result, so the columns still
    // arrive.
    while (first || more) {
      if (stopping()) break;
      if (!first && !wait_for_turn(!m_settings.background)) break;
      auto rows = new_batch();
      const unsigned wanted = first ? m_settings.first_rows : m_settings.batch_rows;
      while (more && rows->get_n_rows() < wanted && !stopping() && (more = reader->read())) append(*rows);
      // Raised before the hand-over, which reports it: 100 skipped and 50 read give 150.
      m_count += rows->get_n_rows();
      // An empty result still hands over its columns, once.
      if (rows->get_n_rows() == 0 && !more && !first) break;
      hand_over(rows);
      if (!more) break;
      if (first && m_settings.rest == Rest::COUNT) {
        count_rest(*reader, new_batch, append);
        break;
      }
      if (first && m_settings.rest == Rest::STOP) {
        // Kills the statement on the server instead of reading rows nobody asked for.
        stop();
        break;
      }
      first = false;
    }
  } catch (...) {
    // A stop ends the statement on the server, which reports it interrupted: no failure.
    if (!m_stopped) error = std::current_exception();
  }
  // The rest of the result is let go, so that the connection runs its next call.
  if (reader && !reader->get_is_closed()) {
    try {
      reader->close();
    } catch (...) {
      // An earlier error wins over one raised by closing.
      if (!error && !m_stopped) error = std::current_exception();
    }
  }
  m_reading = false;
  const unsigned page = m_settings.last_page_rows;
  // A page counts only if it was seen from its first row. If counting began at 150 with pages of
  // 100 and ended before 200, the page starts at 150 and is dropped.
  m_last_page_kept = !error && page > 0 && !m_page_rows.ends.empty() && m_page_rows.first % page == 0;
  m_last_page_first = m_page_rows.first;
  if (!m_last_page_kept) m_page_rows = {};
  {
    std::lock_guard guard(m_lock);
    // Set after the page fields are final, since last_page checks this flag before it reads them.
    m_finished = true;
  }
  auto self = shared_from_this();
  foundation::invoke_on_main_loop([self, error] {
    if (!self->cancelled() && self->m_on_end) self->m_on_end(self->m_count.load(), error);
    // Dropping the callbacks frees what they captured, including a reference to this stream that
    // would keep it alive.
    self->m_on_rows = nullptr;
    self->m_on_end = nullptr;
    self->m_on_count = nullptr;
  });
}

}  // namespace orvandel::vossa::supports::database
