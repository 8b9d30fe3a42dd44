#include "qandro/supports/mysql_reader_stream.hpp"

#include <glib.h>

#include <errmsg.h>

#include "qandro/contracts/provider_error.hpp"

namespace orvandel::providers::supports::detail {

ReaderStream::ReaderStream(std::shared_ptr<Session> session, MYSQL_RES* result)
    : m_session(std::move(session)), m_result(result) {
  if (m_result) {
    columns = columns_of(m_result);
    m_session->stream = this;
  } else {
    m_session.reset();
  }
}

ReaderStream::~ReaderStream() { abandon(); }

namespace {

[[noreturn]] void fail_closed() {
  throw contracts::make_provider_error(CR_SERVER_LOST,
                                       "The connection was closed while the data reader was reading from it");
}

}  // namespace

bool ReaderStream::next() {
  if (!m_result) {
    row = nullptr;
    if (m_closed_under_it) fail_closed();
    return false;
  }
  ensure_thread();
  if (!m_session->closing) {
    row = mysql_fetch_row(m_result);
    if (row) {
      lengths = mysql_fetch_lengths(m_result);
      return true;
    }
  }
  // The provider closing on another thread cuts the stream short: that is no end of the rows.
  if (m_session->closing) {
    m_closed_under_it = true;
    release();
    m_session.reset();
    fail_closed();
  }
  MYSQL* mysql = m_session->mysql;
  bool failed = mysql_errno(mysql) != 0;
  int code = static_cast<int>(mysql_errno(mysql));
  std::string message = mysql_error(mysql);
  finish();
  if (failed) throw contracts::make_provider_error(code, message);
  return false;
}

void ReaderStream::release() {
  if (!m_result) return;
  mysql_free_result(m_result);  // reads and drops the rows not fetched yet
  m_result = nullptr;
  row = nullptr;
  StreamOwner* self = this;
  m_session->stream.compare_exchange_strong(self, nullptr);
}

void ReaderStream::finish() {
  if (!m_result) return;
  ensure_thread();
  release();
  // Let go of the handle once done with it: a provider closed meanwhile really closes it then.
  auto session = std::move(m_session);
  if (session->closing) return;  // nothing more to read from a handle shut under the reader
  drain_results(session->mysql);
  session->note_status();
}

void ReaderStream::abandon() noexcept {
  try {
    finish();
  } catch (const Glib::Error& error) {
    g_warning("closing a data reader: %s", error.what());
  }
}

const model::data::ColumnModel& ReaderStream::column(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= columns.size())
    throw contracts::make_provider_error(contracts::PROVIDER_ERROR_BAD_INDEX,
                                         "Field index " + std::to_string(index) + " is out of range");
  return *columns[static_cast<std::size_t>(index)];
}

}  // namespace orvandel::providers::supports::detail
