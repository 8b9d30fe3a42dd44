#include "vossa/supports/data/extractors/bulk_insert.hpp"

#include <algorithm>
#include <cstdlib>

#include <glibmm/error.h>
#include <glibmm/i18n.h>

#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/table_engine.hpp"

namespace orvandel::vossa::supports::data::extractors {

namespace {

constexpr std::size_t MAX_STATEMENT_BYTES = 4u << 20;
constexpr std::size_t MIN_STATEMENT_BYTES = 16u << 10;

}  // namespace

BulkInsert::BulkInsert(Execute execute, std::size_t statement_bytes, bool combine, std::int64_t expected_per_row)
    : m_execute(std::move(execute)),
      m_statement_bytes(statement_bytes),
      m_combine(combine),
      m_expected_per_row(expected_per_row) {}

BulkInsert::Sent BulkInsert::run_one(const std::string& sql, std::size_t rows, std::exception_ptr& error) const {
  std::int64_t affected = 0;
  try {
    affected = m_execute(sql);
  } catch (...) {
    error = std::current_exception();
    return Sent::FAILED;
  }
  const auto expected = m_expected_per_row * static_cast<std::int64_t>(rows);
  if (m_expected_per_row > 0 && affected != expected) {
    error = std::make_exception_ptr(
        Glib::Error(g_quark_from_static_string("default"), -1,
                    Glib::ustring::compose(_("the statement stored %1 rows instead of %2"), affected, expected)));
    return Sent::MISCOUNTED;
  }
  error = nullptr;
  return Sent::DONE;
}

std::vector<BulkInsert::Outcome> BulkInsert::run(const RowGroup& group, bool stop_on_error) const {
  std::vector<Outcome> outcomes(group.rows.size());
  const bool combine = m_combine && group.can_combine();
  std::size_t first = 0;
  std::string sql;
  while (first < group.rows.size()) {
    // The rows of the next statement: as many as fit, one at least.
    std::size_t end = first + 1;
    if (combine) {
      std::size_t bytes = group.head.size() + group.rows[first].size() + group.tail.size();
      while (end < group.rows.size() && bytes + group.rows[end].size() + 1 <= m_statement_bytes)
        bytes += group.rows[end++].size() + 1;
    }
    sql = group.head;
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) sql += ',';
      sql += group.rows[i];
    }
    sql += group.tail;
    std::exception_ptr error;
    const Sent sent = run_one(sql, end - first, error);
    if (sent == Sent::DONE) {
      for (std::size_t i = first; i < end; ++i) outcomes[i].ran = true;
    } else if (end - first == 1 || sent == Sent::MISCOUNTED || is_connection_lost(error)) {
      // Whether the rows of a statement cut off by a lost connection were stored is unknown, and a
      // statement that stored another count did store rows: sending them again could store them
      // twice. They count as failed.
      for (std::size_t i = first; i < end; ++i) outcomes[i] = {true, error, {}};
      if (stop_on_error || is_connection_lost(error)) return outcomes;
    } else {
      // The statement changed nothing: its rows go again one by one to find the ones that fail.
      for (std::size_t i = first; i < end; ++i) {
        outcomes[i].ran = true;
        if (run_one(group.statement(i), 1, outcomes[i].error) == Sent::DONE) continue;
        if (stop_on_error || is_connection_lost(outcomes[i].error)) return outcomes;
      }
    }
    first = end;
  }
  return outcomes;
}

std::size_t BulkInsert::statement_bytes_of(contracts::database::IConnection& connection) {
  std::size_t packet = 0;
  try {
    auto rows = connection.execute_as_model("SELECT @@max_allowed_packet", 1);
    if (rows && rows->get_n_rows() > 0)
      if (auto text = rows->get_text_at(0, 0)) packet = std::strtoull(std::string(*text).c_str(), nullptr, 10);
  } catch (const Glib::Error&) {
  }
  if (packet == 0) packet = 1u << 20;  // the smallest default a server has
  // Room for the protocol's header and the statement's own escaping.
  return std::clamp(packet - std::min<std::size_t>(packet / 8, 64u << 10), MIN_STATEMENT_BYTES, MAX_STATEMENT_BYTES);
}

bool BulkInsert::is_atomic(contracts::database::IConnection& connection, const std::string& schema,
                           const std::string& table) {
  return database::TableEngine::transactional(connection, schema, table).value_or(false);
}

bool BulkInsert::is_connection_lost(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& e) {
    // The client library's codes: cannot connect, server gone, lost during a query, lost in reading;
    // and the server's own when another session killed this one.
    const int code = e.code();
    return code == 2002 || code == 2003 || code == 2006 || code == 2013 || code == 2055 || code == 1927;
  } catch (...) {
  }
  return false;
}

}  // namespace orvandel::vossa::supports::data::extractors
