#include "vossa/transform/row_copy.hpp"

#include <algorithm>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdlib>

#include <giomm/error.h>
#include <glibmm/error.h>

#include "marnel/data/bit_text.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/data/table_model.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/foundation/thread_guard.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/helpers/hand_off.hpp"
#include "vossa/supports/data/extractors/load_lines.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/transform/row_literals.hpp"
#include "vossa/transform/session_settings.hpp"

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
                             std::optional<std::string_view> text, bool compared) {
  if (!text) return "NULL";
  // The stored form of these kinds is their bytes, which the literal of their hexadecimal form keeps.
  if (type == DataType::BIT)
    return builder.quote_value(model::data::to_int(type), model::data::bit_text::text_of(*text));
  if (model::data::is_binary_type(type) || model::data::is_spatial_type(type))
    return builder.quote_value(model::data::to_int(type), supports::database::builder_text::to_hex(*text));
  if (compared && type == DataType::FLOAT)
    return helpers::DatabaseHelper::compared_literal(type, *text, [&builder](std::string_view text) {
      return builder.quote_value(model::data::to_int(DataType::STRING), std::string(text));
    });
  return builder.quote_value(model::data::to_int(type), std::string(*text));
}

std::vector<DataType> RowCopy::types_read(const Request& request, const std::vector<model::data::ColumnPtr>& columns) {
  std::vector<DataType> types;
  const auto& rounded = request.rounded_columns;
  // A FLOAT read as the DOUBLE that holds it is written as the FLOAT it is.
  for (const auto& column : columns)
    types.push_back(std::find(rounded.begin(), rounded.end(), column->get_name()) != rounded.end()
                        ? DataType::FLOAT
                        : column->get_data_type());
  return types;
}

RowCopy::Floats RowCopy::floats_read(const Request& request, const std::vector<model::data::ColumnPtr>& columns) {
  Floats floats;
  for (const auto& column : columns) {
    auto declared = request.declared.find(column->get_name());
    floats.push_back(declared == request.declared.end() ? std::nullopt : std::optional(declared->second));
  }
  return floats;
}

namespace {

// The text a FLOAT(M,D) takes of a value read exactly, by its M and D: at the top of its range the
// float's own shortest text may lie past them. Nothing for any other column.
std::optional<std::string> fitted(const RowCopy::Floats& floats, std::size_t i, std::optional<std::string_view> text) {
  if (i >= floats.size() || !floats[i] || !text) return std::nullopt;
  return supports::database::ExactRead::text(*text, *floats[i]);
}

}  // namespace

void RowCopy::check_cancelled() const {
  if (m_cancelled && m_cancelled()) throw Gio::Error(Gio::Error::CANCELLED, "Cancelled.");
}

std::string RowCopy::select_text(const Request& request, const std::vector<std::string>& columns,
                                 const std::string& where, const std::string& order, std::int32_t limit) const {
  std::string list;
  for (const auto& name : columns) {
    const auto& rounded = request.rounded_columns;
    list += (list.empty() ? "" : ", ") +
            supports::database::ExactRead::item(name, std::find(rounded.begin(), rounded.end(), name) != rounded.end());
  }
  return m_source->statement()->show_content(request.source_schema, request.source_schema, request.source_table, list,
                                             where, order, 0, limit);
}

void RowCopy::add_row(const Request& request, const std::vector<DataType>& types, const Floats& floats,
                      const Cell& cell) {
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
    const auto text = cell(i);
    if (auto number = fitted(floats, i, text)) tuple += *number;
    else tuple += literal(*m_builder, types[i], text);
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
  std::uint64_t copied = 0;
  if (copy_lanes(request, copied)) return copied;
  if (request.key_columns.empty()) return copy_streamed(request);
  return copy_keyset(request);
}

// ---- streamed copies -----------------------------------------------------------------------------

// One reading and one writing session, and the rows they copy.
struct RowCopy::Lane {
  Connection reader;
  Connection writer;
  std::string where;
  // Settings of the sessions opened for the lane, put back (and the sessions closed) at its end.
  std::vector<std::unique_ptr<SessionSettings>> settings;
  std::unique_ptr<ReadSnapshot> snapshot;
  std::vector<Connection> opened;

  ~Lane() {
    // A reading session closed early has nothing to end or put back.
    if (reader && reader->get_status() != contracts::database::DBStatus::Opened) {
      if (snapshot) snapshot->forget();
      for (auto& setting : settings) setting->forget();
    }
    snapshot.reset();
    settings.clear();
    for (auto& connection : opened) {
      try {
        if (connection->get_status() == contracts::database::DBStatus::Opened) connection->close();
      } catch (const Glib::Error&) {
      }
    }
  }
};

// What the lanes of one copy share.
struct RowCopy::Shared {
  std::mutex lock;
  std::uint64_t copied = 0;
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::string failed_statement;

  void fail(std::exception_ptr failure, std::string statement = {}) {
    std::lock_guard guard(lock);
    if (!error) {
      error = std::move(failure);
      failed_statement = std::move(statement);
    }
    stop = true;
  }
};

namespace {

// The character set a LOAD DATA statement names for the session's texts, when the server takes local
// data from this session; empty otherwise.
std::string load_charset(contracts::database::IConnection& writer) {
  try {
    auto rows = writer.execute_as_model("SELECT @@local_infile, @@character_set_client", 1);
    if (!rows || rows->get_n_rows() != 1) return {};
    auto on = rows->get_text_at(0, 0);
    auto charset = rows->get_text_at(1, 0);
    if (!on || (*on != "1" && *on != "ON") || !charset || charset->empty()) return {};
    // A name goes into the statement bare.
    for (char c : *charset)
      if (!g_ascii_isalnum(c) && c != '_') return {};
    return std::string(*charset);
  } catch (const Glib::Error&) {
    return {};
  }
}

// Kinds whose bytes travel in hexadecimal.
bool in_hex(DataType type) { return model::data::is_binary_type(type) || model::data::is_spatial_type(type); }

// A LOAD DATA statement of the lines the copy writes; the kinds sent in hexadecimal pass through
// variables.
std::string load_statement(const std::string& table, const std::vector<std::string>& columns,
                           const std::vector<DataType>& types, std::size_t n, const std::string& charset) {
  std::string fields, sets;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = helpers::DatabaseHelper::quote_identifier(columns[i]);
    if (!fields.empty()) fields += ", ";
    if (in_hex(types[i])) {
      const std::string variable = "@v" + std::to_string(i);
      fields += variable;
      sets += (sets.empty() ? "" : ", ") + name + " = UNHEX(" + variable + ")";
    } else {
      fields += name;
    }
  }
  return "LOAD DATA LOCAL INFILE 'rows' INTO TABLE " + table + " CHARACTER SET " + charset +
         std::string(supports::data::extractors::load_lines::FORMAT) + " (" + fields + ")" +
         (sets.empty() ? "" : " SET " + sets);
}

std::string both(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return "(" + a + ") AND " + b;
}

// A source row as a line of a LOAD DATA file: fields split by tabs, the binary and spatial kinds in
// hexadecimal.
void append_line(std::string& row, providers::contracts::IDataReader& reader, const std::vector<DataType>& types,
                 const RowCopy::Floats& floats, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) row += '\t';
    const auto text = reader.get_text(static_cast<int>(i));
    if (!text) row += supports::data::extractors::load_lines::NULL_FIELD;
    else if (auto number = fitted(floats, i, text)) row += *number;
    else if (in_hex(types[i])) row += supports::database::builder_text::to_hex(*text);
    else supports::data::extractors::load_lines::append_field(row, *text);
  }
  row += '\n';
}

// A source row as the values tuple of an INSERT.
void append_tuple(std::string& row, providers::contracts::IDataReader& reader, const RowLiterals& literals,
                  const RowCopy::Floats& floats, std::size_t n) {
  row += '(';
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) row += ", ";
    const auto text = reader.get_text(static_cast<int>(i));
    if (auto number = fitted(floats, i, text)) row += *number;
    else literals.append(row, i, text);
  }
  row += ')';
}

// Turns the session's unique checks off; the statement that puts them back.
std::string unique_checks_off(contracts::database::IConnection& writer) {
  auto checks = writer.execute_as_scalar("SELECT @@unique_checks");
  std::string restore = "SET unique_checks = " + std::string(checks && checks->to_string() == "0" ? "0" : "1");
  writer.execute_no_query("SET unique_checks = 0");
  return restore;
}

}  // namespace

// One INSERT statement of many rows: the head, the rows' values tuples joined by commas and a
// closing ";", and where each tuple ends, so that the rows can be sent again one by one.
struct RowCopy::Packed {
  std::string sql;
  std::vector<std::size_t> ends;
  // The rows are lines of a LOAD DATA file rather than the tuples of an INSERT.
  bool load = false;

  std::size_t rows() const { return ends.size(); }
  // Emptied for the next statement, its buffer kept.
  void reset(bool lines, std::size_t bytes) {
    sql.clear();
    ends.clear();
    load = lines;
    sql.reserve(bytes);
  }
  // The rows as a group of their own tuples.
  supports::data::extractors::RowGroup group(const std::string& head) const {
    supports::data::extractors::RowGroup rows{head, ";", {}};
    std::size_t start = head.size();
    for (std::size_t end : ends) {
      rows.rows.push_back(sql.substr(start, end - start));
      start = end + 1;
    }
    return rows;
  }
  // The lines of a LOAD DATA file back as the tuples of INSERTs.
  supports::data::extractors::RowGroup tuples_of_lines(const std::string& head, const std::vector<DataType>& types,
                                                       const RowLiterals& literals) const {
    supports::data::extractors::RowGroup rows{head, ";", {}};
    std::size_t start = 0;
    for (std::size_t end : ends) {
      const auto fields =
          supports::data::extractors::load_lines::fields(std::string_view(sql).substr(start, end - 1 - start));
      std::string tuple = "(";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) tuple += ", ";
        if (fields[i] && in_hex(types[i])) tuple += "X'" + *fields[i] + "'";
        else literals.append(tuple, i, fields[i]);
      }
      rows.rows.push_back(tuple + ")");
      start = end;
    }
    return rows;
  }
};

// What the reading and the writing side of a lane share.
struct RowCopy::Pipe {
  // The target table, quoted, and the head of its INSERTs.
  std::string table;
  std::string head;
  std::size_t buffer_bytes = 0;
  // LOAD DATA's character set; empty where the rows go as INSERTs.
  std::string charset;
  // Set by the reader before its first statement; the queue hands both over.
  std::string load_sql;
  std::vector<DataType> types;
  Floats floats;
  // A few statements ahead of the writer; their buffers go back to the reader, so that a copy of
  // millions of rows reuses a handful of them.
  helpers::HandOff<Packed> queue{3};
  // Statements in the writer's open transaction.
  int in_transaction = 0;
};

std::vector<std::string> RowCopy::split_ranges(const Request& request) {
  if (request.key_columns.empty()) return {};
  namespace text = supports::database::builder_text;
  try {
    auto estimate = m_source->execute_as_scalar(
        "SELECT TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = X'" +
        text::to_hex(request.source_schema) + "' AND TABLE_NAME = X'" + text::to_hex(request.source_table) + "'");
    if (!estimate || estimate->get_is_null() ||
        std::strtoll(estimate->to_string().c_str(), nullptr, 10) < request.split_rows)
      return {};
    const std::string key = helpers::DatabaseHelper::quote_identifier(request.key_columns.front());
    auto bounds = m_source->execute_as_model("SELECT MIN(" + key + "), MAX(" + key + ") FROM " +
                                             helpers::DatabaseHelper::quote_identifier(request.source_schema) + "." +
                                             helpers::DatabaseHelper::quote_identifier(request.source_table) +
                                             (request.filter.empty() ? "" : " WHERE (" + request.filter + ")"));
    if (!bounds || bounds->get_n_rows() != 1 ||
        !model::data::is_integer_type(bounds->get_columns()[0]->get_data_type()))
      return {};
    auto low_text = bounds->get_text_at(0, 0), high_text = bounds->get_text_at(1, 0);
    if (!low_text || !high_text) return {};
    // Only keys within the signed range: the ranges' arithmetic stays exact.
    char* end = nullptr;
    errno = 0;
    const long long low = std::strtoll(std::string(*low_text).c_str(), &end, 10);
    const long long high = std::strtoll(std::string(*high_text).c_str(), &end, 10);
    if (errno != 0) return {};
    const __int128 span = static_cast<__int128>(high) - low + 1;
    if (span < PARALLEL_RANGES) return {};
    std::vector<std::string> ranges;
    for (int i = 0; i < PARALLEL_RANGES; ++i) {
      const auto from = static_cast<long long>(low + span * i / PARALLEL_RANGES);
      const auto to = static_cast<long long>(low + span * (i + 1) / PARALLEL_RANGES);
      std::string range = key + " >= " + std::to_string(from);
      if (i + 1 < PARALLEL_RANGES) range += " AND " + key + " < " + std::to_string(to);
      ranges.push_back(range);
    }
    return ranges;
  } catch (const Glib::Error& error) {
    g_debug("copied in one stream: %s", error.what());
    return {};
  }
}

bool RowCopy::copy_lanes(const Request& request, std::uint64_t& copied) {
  std::vector<std::unique_ptr<Lane>> lanes;
  auto reading_copy = [this](Lane& lane) {
    lane.reader = m_source->open_copy();
    if (!lane.reader) return false;
    lane.opened.push_back(lane.reader);
    lane.settings.push_back(std::make_unique<SessionSettings>(lane.reader, SessionSettings::Side::SOURCE));
    lane.snapshot = std::make_unique<ReadSnapshot>(lane.reader);
    return true;
  };
  try {
    const auto ranges = split_ranges(request);
    for (const auto& range : ranges) {
      auto lane = std::make_unique<Lane>();
      if (!reading_copy(*lane)) break;
      lane->writer = m_target->open_copy();
      if (!lane->writer) break;
      lane->opened.push_back(lane->writer);
      lane->settings.push_back(std::make_unique<SessionSettings>(lane->writer, SessionSettings::Side::TARGET));
      lane->where = both(request.filter, range);
      lanes.push_back(std::move(lane));
    }
    if (lanes.size() != ranges.size()) lanes.clear();
  } catch (const Glib::Error& error) {
    g_debug("copied in one stream: %s", error.what());
    lanes.clear();
  }
  if (lanes.empty()) {
    auto lane = std::make_unique<Lane>();
    lane->where = request.filter;
    lane->writer = m_target;
    if (m_source != m_target) {
      lane->reader = m_source;
    } else {
      try {
        if (!reading_copy(*lane)) return false;
      } catch (const Glib::Error& error) {
        g_debug("read in pages: %s", error.what());
        return false;
      }
    }
    lanes.push_back(std::move(lane));
  }

  Shared shared;
  check_cancelled();
  if (lanes.size() == 1) {
    run_lane(request, *lanes.front(), shared);
  } else {
    std::vector<std::thread> threads;
    for (auto& lane : lanes)
      threads.emplace_back(foundation::guarded([this, &request, &lane, &shared] { run_lane(request, *lane, shared); }));
    for (auto& thread : threads) thread.join();
  }
  lanes.clear();
  copied = shared.copied;
  if (shared.error) {
    m_failed_statement = shared.failed_statement;
    std::rethrow_exception(shared.error);
  }
  return true;
}

void RowCopy::run_lane(const Request& request, Lane& lane, Shared& shared) {
  Pipe pipe;
  pipe.table = helpers::DatabaseHelper::quote_identifier(request.target_schema) + "." +
               helpers::DatabaseHelper::quote_identifier(request.target_table);
  pipe.head = "INSERT INTO " + pipe.table + " (" + quoted_list(request.target_columns) + ") VALUES";
  pipe.buffer_bytes = m_statement_bytes + (64 << 10);
  // The server reads a file of rows with far less work than the statement of the same rows, and what
  // it would refuse as an INSERT it only warns of there: a load with warnings is undone and its rows
  // go as INSERTs. Only where a failed load leaves no row behind.
  pipe.charset = m_atomic ? load_charset(*lane.writer) : std::string();
  std::thread reading(foundation::guarded([&] { read_lane(request, lane, shared, pipe); }));
  write_lane(request, lane, shared, pipe);
  pipe.queue.close();
  // A reading copy stopped early is closed at once rather than read to its end.
  if (shared.stop && lane.reader != m_source) try {
      lane.reader->close();
    } catch (const Glib::Error&) {
    }
  reading.join();
}

void RowCopy::read_lane(const Request& request, Lane& lane, Shared& shared, Pipe& pipe) {
  std::shared_ptr<providers::contracts::IDataReader> reader;
  try {
    reader = lane.reader->execute_reader(select_text(request, request.source_columns, lane.where, {}, 0));
    pipe.types = types_read(request, reader->get_columns());
    pipe.floats = floats_read(request, reader->get_columns());
    const auto& types = pipe.types;
    const std::size_t n = std::min(types.size(), request.target_columns.size());
    const bool load =
        !pipe.charset.empty() && std::none_of(types.begin(), types.begin() + static_cast<std::ptrdiff_t>(n),
                                              [](DataType type) { return type == DataType::RAW; });
    if (load) pipe.load_sql = load_statement(pipe.table, request.target_columns, types, n, pipe.charset);
    const RowLiterals literals(types, *m_builder, *m_target);
    Packed packed = pipe.queue.take_spare();
    packed.reset(load, pipe.buffer_bytes);
    if (!load) packed.sql = pipe.head;
    bool open = true;
    std::string row;
    // The first statements are small and grow to the full size, so that the first rows are
    // written, and shown as progress, at once rather than after megabytes.
    std::size_t limit = std::min<std::size_t>(m_statement_bytes, 64u << 10);
    while (open && reader->read()) {
      row.clear();
      if (load) append_line(row, *reader, types, pipe.floats, n);
      else append_tuple(row, *reader, literals, pipe.floats, n);
      // Rows go alone where a failed statement may leave some of them behind.
      if (packed.rows() > 0 && (!m_atomic || packed.sql.size() + row.size() + 2 > limit)) {
        if (!load) packed.sql += ';';
        open = pipe.queue.push(std::move(packed), &shared.stop);
        limit = std::min(m_statement_bytes, limit * 2);
        packed = pipe.queue.take_spare();
        packed.reset(load, pipe.buffer_bytes);
        if (!load) packed.sql = pipe.head;
      }
      if (!load && packed.rows() > 0) packed.sql += ',';
      packed.sql += row;
      packed.ends.push_back(packed.sql.size());
    }
    if (open && packed.rows() > 0) {
      if (!load) packed.sql += ';';
      pipe.queue.push(std::move(packed), &shared.stop);
    }
    // A copy stopped early leaves its rows unread: a connection of its own is simply closed.
    if (!reader->get_is_closed() && lane.reader == m_source) reader->close();
    pipe.queue.finish(nullptr);
  } catch (...) {
    pipe.queue.finish(std::current_exception());
  }
}

void RowCopy::write_lane(const Request& request, Lane& lane, Shared& shared, Pipe& pipe) {
  auto& writer = *lane.writer;
  std::string restore_checks;
  try {
    if (request.unique_rows) restore_checks = unique_checks_off(writer);
    Packed packed;
    while (!shared.stop && pipe.queue.pop(packed)) {
      if (m_cancelled && m_cancelled()) throw Gio::Error(Gio::Error::CANCELLED, "Cancelled.");
      if (packed.load) write_load(writer, shared, pipe, packed);
      else write_insert(writer, shared, pipe, packed);
      if (shared.stop) break;
      {
        std::lock_guard guard(shared.lock);
        shared.copied += packed.rows();
        if (m_progress) m_progress(shared.copied);
      }
      pipe.queue.give_back(std::move(packed));
    }
  } catch (...) {
    shared.fail(std::current_exception());
  }
  // The rows written stay, also those before a failure.
  try {
    if (pipe.in_transaction > 0 || shared.stop) writer.commit();
    if (!restore_checks.empty()) writer.execute_no_query(restore_checks);
  } catch (...) {
    shared.fail(std::current_exception());
  }
}

// Each load is a transaction of its own, so that undoing it undoes nothing else.
void RowCopy::write_load(contracts::database::IConnection& writer, Shared& shared, Pipe& pipe, const Packed& packed) {
  if (pipe.in_transaction > 0) {
    writer.commit();
    pipe.in_transaction = 0;
  }
  writer.transaction();
  bool whole = false;
  try {
    const auto result = writer.execute_load(pipe.load_sql, packed.sql);
    whole = result.warnings == 0 && result.rows == static_cast<std::int64_t>(packed.rows());
  } catch (const Glib::Error&) {
    if (supports::data::extractors::BulkInsert::is_connection_lost(std::current_exception())) throw;
  }
  if (whole) {
    writer.commit();
    return;
  }
  writer.rollback();
  writer.transaction();
  const RowLiterals literals(pipe.types, *m_builder, *m_target);
  resend(writer, shared, packed.tuples_of_lines(pipe.head, pipe.types, literals), true);
  writer.commit();
}

void RowCopy::write_insert(contracts::database::IConnection& writer, Shared& shared, Pipe& pipe, const Packed& packed) {
  if (pipe.in_transaction == 0) writer.transaction();
  std::int64_t stored = -1;
  try {
    stored = writer.execute_no_query(packed.sql);
  } catch (const Glib::Error&) {
    if (supports::data::extractors::BulkInsert::is_connection_lost(std::current_exception())) throw;
  }
  if (stored != static_cast<std::int64_t>(packed.rows())) {
    resend(writer, shared, packed.group(pipe.head), false);
    if (stored > 0 && !shared.stop)
      shared.fail(std::make_exception_ptr(Glib::Error(
          g_quark_from_static_string("default"), -1,
          "the statement stored " + std::to_string(stored) + " rows instead of " + std::to_string(packed.rows()))));
  }
  if (!shared.stop && ++pipe.in_transaction == STATEMENTS_PER_COMMIT) {
    writer.commit();
    pipe.in_transaction = 0;
  }
}

// The rows of a statement that changed nothing (or not what it should) go again, combined where
// they can be and one by one where that fails, so that the failing row is the one named and the
// rows before it stay.
void RowCopy::resend(contracts::database::IConnection& writer, Shared& shared,
                     const supports::data::extractors::RowGroup& rows, bool combine) {
  supports::data::extractors::BulkInsert bulk(
      [&writer](const std::string& sql) { return writer.execute_no_query(sql); }, m_statement_bytes, combine, 1);
  const auto outcomes = bulk.run(rows, true);
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (outcomes[i].error) {
      shared.fail(outcomes[i].error, rows.statement(i));
      break;
    }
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
    const std::vector<DataType> types = types_read(request, page->get_columns());
    const Floats floats = floats_read(request, page->get_columns());
    const guint rows = page->get_n_rows();
    std::future<contracts::database::IConnection::Rows> next;
    if (rows == static_cast<guint>(limit)) {
      // (k1 > v1) OR (k1 = v1 AND k2 > v2) OR ...: a range the server reads from the key's index.
      std::vector<std::string> keys, values;
      for (std::size_t k = 0; k < key_at.size(); ++k) {
        keys.push_back(helpers::DatabaseHelper::quote_identifier(request.key_columns[k]));
        values.push_back(literal(*m_builder, types[key_at[k]], page->get_text_at(key_at[k], rows - 1), true));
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
      add_row(request, types, floats, [&](std::size_t column) { return page->get_text_at(column, row); });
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
    const std::vector<DataType> types = types_read(request, rows->get_columns());
    const Floats floats = floats_read(request, rows->get_columns());
    for (guint row = 0; row < rows->get_n_rows(); ++row) {
      add_row(request, types, floats, [&](std::size_t column) { return rows->get_text_at(column, row); });
      if (++copied % batch == 0) {
        flush();
        if (m_progress) m_progress(copied);
        check_cancelled();
      }
    }
  } else {
    auto reader = m_source->execute_reader(sql);
    try {
      const std::vector<DataType> types = types_read(request, reader->get_columns());
      const Floats floats = floats_read(request, reader->get_columns());
      while (reader->read()) {
        add_row(request, types, floats, [&](std::size_t column) { return reader->get_text(static_cast<int>(column)); });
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
