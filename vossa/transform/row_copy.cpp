#include "vossa/transform/row_copy.hpp"

#include <algorithm>
#include <future>
#include <limits>

#include <giomm/error.h>
#include <glibmm/error.h>

#include "marnel/data/data_type.hpp"
#include "marnel/data/table_model.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::transform {

using model::data::DataType;

namespace {

std::string quoted_list(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + helpers::DatabaseHelper::quote_identifier(name);
  return text;
}

}  // namespace

RowCopy::RowCopy(std::shared_ptr<contracts::database::IConnection> source,
                 std::shared_ptr<contracts::database::IConnection> target, std::function<bool()> cancelled,
                 std::function<void(std::uint64_t)> progress)
    : m_source(std::move(source)),
      m_target(std::move(target)),
      m_builder(m_target->builder()),
      m_cancelled(std::move(cancelled)),
      m_progress(std::move(progress)) {}

std::string RowCopy::literal(const contracts::database::IBuildable& builder, DataType type,
                             std::optional<std::string_view> text) {
  if (!text) return "NULL";
  // The stored form of these kinds is their bytes, which only a hexadecimal literal carries intact.
  if (model::data::is_binary_type(type) || model::data::is_spatial_type(type))
    return "X'" + supports::database::builder_text::to_hex(*text) + "'";
  return builder.quote_value(model::data::to_int(type), std::string(*text));
}

void RowCopy::check_cancelled() const {
  if (m_cancelled && m_cancelled()) throw Gio::Error(Gio::Error::CANCELLED, "Cancelled.");
}

std::string RowCopy::select_text(const Request& request, const std::vector<std::string>& columns,
                                 const std::string& where, const std::string& order, std::int32_t limit) const {
  return m_source->statement()->show_content(request.source_schema, request.source_schema, request.source_table,
                                             quoted_list(columns), where, order, 0, limit);
}

void RowCopy::add_row(const Request& request, const std::vector<DataType>& types, const Cell& cell) {
  const std::size_t n = std::min(types.size(), request.target_columns.size());
  if (m_rows.head.empty()) {
    std::vector<std::string> columns(request.target_columns.begin(), request.target_columns.begin() + n);
    m_rows.head = "INSERT INTO " + helpers::DatabaseHelper::quote_identifier(request.target_schema) + "." +
                  helpers::DatabaseHelper::quote_identifier(request.target_table) + " (" + quoted_list(columns) +
                  ") VALUES";
    m_rows.tail = ";";
  }
  std::string tuple = "(";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) tuple += ", ";
    tuple += literal(*m_builder, types[i], cell(i));
  }
  tuple += ")";
  m_row_bytes += tuple.size() + 1;
  m_rows.rows.push_back(std::move(tuple));
  // Rows wait for a statement's worth, so that a page of small rows and one of large rows both go
  // in few statements.
  if (m_row_bytes >= m_statement_bytes) flush();
}

void RowCopy::flush() {
  if (m_rows.rows.empty()) return;
  supports::data::extractors::BulkInsert bulk(
      [this](const std::string& sql) { return m_target->execute_no_query(sql); }, m_statement_bytes, m_atomic, 1);
  const auto outcomes = bulk.run(m_rows, true);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (!outcomes[i].error) continue;
    m_failed_statement = m_rows.statement(i);
    m_rows.rows.clear();
    m_row_bytes = 0;
    std::rethrow_exception(outcomes[i].error);
  }
  m_rows.rows.clear();
  m_row_bytes = 0;
}

std::uint64_t RowCopy::copy(const Request& request) {
  m_failed_statement.clear();
  m_rows = {};
  m_row_bytes = 0;
  if (m_statement_bytes == 0) m_statement_bytes = supports::data::extractors::BulkInsert::statement_bytes_of(*m_target);
  // Rows share a statement only where a failed statement leaves none of them behind.
  m_atomic = supports::data::extractors::BulkInsert::is_atomic(*m_target, request.target_schema, request.target_table);
  if (request.key_columns.empty()) return copy_streamed(request);
  return copy_keyset(request);
}

std::uint64_t RowCopy::copy_keyset(const Request& request) {
  // The key columns are read too when the mapping leaves them out; they follow the selected ones.
  std::vector<std::string> columns = request.source_columns;
  std::vector<std::size_t> key_at;
  for (const auto& key : request.key_columns) {
    auto found = std::find(columns.begin(), columns.end(), key);
    key_at.push_back(static_cast<std::size_t>(found - columns.begin()));
    if (found == columns.end()) columns.push_back(key);
  }
  const std::string order = quoted_list(request.key_columns);
  const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(request.batch, 1, 1 << 30));
  const std::string filter = request.filter.empty() ? std::string() : "(" + request.filter + ")";

  auto read_page = [this, &request, &columns, &filter, &order, limit](const std::string& after) {
    std::string where = filter;
    if (!after.empty()) where += (where.empty() ? "" : " AND ") + after;
    return m_source->execute_as_model(select_text(request, columns, where, order, limit));
  };
  // Two connections work at once: the next page is read while this one is written.
  const bool overlap = m_source != m_target;
  std::uint64_t copied = 0;
  check_cancelled();
  auto page = read_page({});
  while (page) {
    std::vector<DataType> types;
    for (const auto& column : page->get_columns()) types.push_back(column->get_data_type());
    const guint rows = page->get_n_rows();
    std::future<contracts::database::IConnection::Rows> next;
    if (rows == static_cast<guint>(limit)) {
      // (k1 > v1) OR (k1 = v1 AND k2 > v2) OR ...: a range the server reads from the key's index.
      std::vector<std::string> keys, values;
      for (std::size_t k = 0; k < key_at.size(); ++k) {
        keys.push_back(helpers::DatabaseHelper::quote_identifier(request.key_columns[k]));
        values.push_back(literal(*m_builder, types[key_at[k]], page->get_text_at(key_at[k], rows - 1)));
      }
      std::string after;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        std::string term;
        for (std::size_t j = 0; j < k; ++j) term += keys[j] + " = " + values[j] + " AND ";
        term += keys[k] + " > " + values[k];
        after += (after.empty() ? "(" : " OR (") + term + ")";
      }
      after = "(" + after + ")";
      next = std::async(overlap ? std::launch::async : std::launch::deferred, read_page, after);
    }
    for (guint row = 0; row < rows; ++row)
      add_row(request, types, [&](std::size_t column) { return page->get_text_at(column, row); });
    flush();
    copied += rows;
    if (m_progress) m_progress(copied);
    if (!next.valid()) break;
    check_cancelled();
    page = next.get();
  }
  return copied;
}

std::uint64_t RowCopy::copy_streamed(const Request& request) {
  const std::string sql = select_text(request, request.source_columns, request.filter, {}, 0);
  const auto batch = static_cast<std::uint64_t>(std::max<std::int64_t>(request.batch, 1));
  std::uint64_t copied = 0;
  check_cancelled();
  if (m_source == m_target) {
    auto rows = m_source->execute_as_model(sql);
    if (!rows) return 0;
    std::vector<DataType> types;
    for (const auto& column : rows->get_columns()) types.push_back(column->get_data_type());
    for (guint row = 0; row < rows->get_n_rows(); ++row) {
      add_row(request, types, [&](std::size_t column) { return rows->get_text_at(column, row); });
      if (++copied % batch == 0) {
        flush();
        if (m_progress) m_progress(copied);
        check_cancelled();
      }
    }
  } else {
    auto reader = m_source->execute_reader(sql);
    try {
      std::vector<DataType> types;
      for (int i = 0; i < reader->get_field_count(); ++i) types.push_back(reader->get_data_type(i));
      while (reader->read()) {
        add_row(request, types, [&](std::size_t column) { return reader->get_text(static_cast<int>(column)); });
        if (++copied % batch == 0) {
          flush();
          if (m_progress) m_progress(copied);
          check_cancelled();
        }
      }
    } catch (...) {
      // The source must be free for the next statement.
      if (!reader->get_is_closed()) reader->close();
      throw;
    }
  }
  flush();
  if (m_progress && copied % batch != 0) m_progress(copied);
  return copied;
}

}  // namespace orvandel::vossa::transform
