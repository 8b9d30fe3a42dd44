#include "vossa/supports/database/result_stream.hpp"

#include <vector>

#include "marnel/data/table_model.hpp"
#include "marnel/data/table_rows.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::vossa::supports::database {

std::shared_ptr<ResultStream> ResultStream::start(std::shared_ptr<contracts::database::IConnection> connection,
                                                  std::string sql, Settings settings, RowsCallback on_rows,
                                                  EndCallback on_end, Glib::RefPtr<Gio::Cancellable> cancellable) {
  std::shared_ptr<ResultStream> self(new ResultStream());
  self->m_sql = std::move(sql);
  self->m_settings = settings;
  if (self->m_settings.first_rows == 0) self->m_settings.first_rows = 1;
  if (self->m_settings.batch_rows == 0) self->m_settings.batch_rows = 1;
  self->m_on_rows = std::move(on_rows);
  self->m_on_end = std::move(on_end);
  self->m_cancellable = std::move(cancellable);
  if (self->m_cancellable)
    self->m_cancellable->signal_cancelled().connect([weak = std::weak_ptr<ResultStream>(self)] {
      if (auto stream = weak.lock()) stream->stop();
    });
  self->m_connection = connection;
  auto* target = connection.get();
  connection->submit([self, connection, target] { self->run(*target); });
  return self;
}

void ResultStream::fetch_more() {
  std::lock_guard guard(m_lock);
  m_asked = true;
  m_changed.notify_all();
}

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

bool ResultStream::wait_for_turn(bool asked) {
  std::unique_lock guard(m_lock);
  // One batch at most waits for the main loop; on demand, the caller's request as well.
  m_changed.wait(guard, [&] { return m_stopped || (m_in_flight < 1 && (!asked || m_asked)); });
  if (m_stopped) return false;
  if (asked) m_asked = false;
  return true;
}

void ResultStream::run(contracts::database::IConnection& connection) {
  std::exception_ptr error;
  std::shared_ptr<providers::contracts::IDataReader> reader;
  m_reading = true;
  try {
    reader = connection.execute_reader(m_sql);
    const auto columns = static_cast<std::size_t>(reader->get_field_count());
    std::vector<const char*> cells(columns);
    std::vector<std::size_t> lengths(columns);
    bool first = true;
    bool more = columns > 0;
    while (more && !cancelled()) {
      if (!first && !wait_for_turn(!m_settings.background)) break;
      auto rows = model::data::TableModel::create_with_columns(reader->get_columns());
      model::data::name_by_columns(*rows);
      const unsigned wanted = first ? m_settings.first_rows : m_settings.batch_rows;
      while (rows->get_n_rows() < wanted && (more = reader->read())) {
        for (std::size_t c = 0; c < columns; ++c) {
          auto text = reader->get_text(static_cast<int>(c));
          // A NULL is a null pointer; an empty text needs a pointer of its own.
          cells[c] = text ? (text->data() ? text->data() : "") : nullptr;
          lengths[c] = text ? text->size() : 0;
        }
        rows->append_text_row(cells.data(), lengths.data());
      }
      const std::uint64_t count = m_count += rows->get_n_rows();
      // An empty result still hands over its columns, once.
      if (rows->get_n_rows() == 0 && !more && !first) break;
      first = false;
      {
        std::lock_guard guard(m_lock);
        ++m_in_flight;
      }
      auto self = shared_from_this();
      foundation::invoke_on_main_loop([self, rows, count] {
        {
          std::lock_guard guard(self->m_lock);
          --self->m_in_flight;
          self->m_changed.notify_all();
        }
        if (!self->cancelled() && self->m_on_rows) self->m_on_rows(rows, count);
      });
    }
  } catch (...) {
    // A stop ends the statement on the server, which reports it interrupted: no failure.
    std::lock_guard guard(m_lock);
    if (!m_stopped) error = std::current_exception();
  }
  // The rest of the result is let go, so that the connection runs its next call.
  if (reader && !reader->get_is_closed()) {
    try {
      reader->close();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  m_reading = false;
  m_finished = true;
  auto self = shared_from_this();
  foundation::invoke_on_main_loop([self, error] {
    if (!self->cancelled() && self->m_on_end) self->m_on_end(self->m_count.load(), error);
    self->m_on_rows = nullptr;
    self->m_on_end = nullptr;
  });
}

}  // namespace orvandel::vossa::supports::database
