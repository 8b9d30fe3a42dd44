/*
 * Compares a target table with its source by checksums and builds a query that finds the rows that
 * differ. begin() sums the source on its own thread: a row falls into a bucket by its key columns,
 * and a bucket holds a row count and a sum of row checksums. run() waits for that thread, sums the
 * target and lets differing() merge the rows of the buckets that disagree, or the whole tables
 * when many do. Both sides share m_buckets and m_ends, so these must be set before the sums that
 * use them, and the target is summed only after the join.
 */
#include "vossa/transform/read_back.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/table_model.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/thread_guard.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/row_match.hpp"
#include "vossa/transform/row_copy.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::vossa::transform {

using model::data::DataType;
using supports::database::RowMatch;

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::string quoted_table(const std::string& schema, const std::string& table) {
  return helpers::DatabaseHelper::quote_identifier(schema) + "." + helpers::DatabaseHelper::quote_identifier(table);
}

// A number's text, which goes into SQL bare.
bool is_number(const std::string& text) {
  // A lone "-" is refused because a digit must follow the sign; "12.5" is refused as well and so
  // ends up quoted.
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  return i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos;
}

}  // namespace

// keys must not be empty, or the condition would have nothing to hold. A key's values follow the
// order of columns: keys[i][k] belongs to the model's column columns[k].
std::string finding_query(const contracts::database::IBuildable& builder, const model::data::TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys) {
  const auto& all = model.get_columns();
  auto type = [&](std::size_t k) { return all[columns[k]]->get_data_type(); };
  // The text of a FLOAT or DOUBLE is rounded and finds no row; other columns find it where there are.
  std::vector<std::size_t> used;
  for (std::size_t k = 0; k < columns.size(); ++k)
    if (type(k) != DataType::FLOAT && type(k) != DataType::DOUBLE) used.push_back(k);
  // With nothing but rounded columns there is no better choice, and an empty WHERE would not be
  // valid. When only some are left out, the condition is looser and may find more rows than the
  // keys name.
  if (used.empty())
    for (std::size_t k = 0; k < columns.size(); ++k) used.push_back(k);
  auto name = [&](std::size_t k) { return helpers::DatabaseHelper::quote_identifier(all[columns[k]]->get_name()); };
  auto value = [&](const RowKey& key, std::size_t k) { return RowCopy::literal(builder, type(k), view(key[k]), true); };
  bool nulls = false;
  // One NULL in one key switches the whole query to the spelled-out form, as the two forms are not
  // mixed.
  for (const auto& key : keys)
    for (std::size_t k : used) nulls = nulls || !key[k];
  // A text's IN (...) follows the collation, which finds rows of other bytes too.
  for (std::size_t k : used) nulls = nulls || RowMatch::by_collation(type(k));
  auto joined = [&](const std::function<std::string(std::size_t)>& each, const char* separator) {
    std::string text;
    for (std::size_t k : used) text += (text.empty() ? "" : separator) + each(k);
    return text;
  };
  std::string where;
  if (nulls) {
    // NULL equals nothing in IN (...).
    for (std::size_t i = 0; i < keys.size(); ++i)
      where +=
          (i ? " OR (" : "(") +
          joined([&](std::size_t k) { return RowMatch::condition(name(k), type(k), value(keys[i], k)); }, " AND ") +
          ")";
  } else {
    // Integer columns a and b with keys (1, 2) and (3, 4) give (a, b) IN ((1, 2), (3, 4)); a
    // single column does without the inner brackets, as in a IN (1, 3).
    const bool one = used.size() == 1;
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string row = joined([&](std::size_t k) { return value(keys[i], k); }, ", ");
      list += (i ? ", " : "") + (one ? row : "(" + row + ")");
    }
    const std::string names = joined(name, ", ");
    where = (one ? names : "(" + names + ")") + " IN (" + list + ")";
  }
  return "SELECT * FROM " + quoted_table(model.get_schema(), model.get_entity()) + " WHERE " + where + ";";
}

ReadBack::ReadBack(contracts::database::IConnection& target, contracts::database::IConnection& source,
                   const contracts::database::IBuildable& builder, const TableRead& read, const TableWrite& table)
    : m_target(target), m_source(source), m_builder(builder), m_read(read), m_table(table) {
  // One type per column read, found by position in row_text() and ranges(). A column listed in
  // rounded is noted as FLOAT whatever its own type.
  for (const auto& column : table.read->get_columns())
    m_types.push_back(table.rounded.count(column->get_name()) ? DataType::FLOAT : column->get_data_type());
}

ReadBack::~ReadBack() {
  // The thread works on this object's members, and destroying a std::thread that is still joinable
  // ends the program. This matters when run() is not reached after begin().
  if (m_source_thread.joinable()) m_source_thread.join();
}

std::string ReadBack::row_text(bool source, const std::vector<std::size_t>& columns) const {
  std::string nulls, values;
  for (std::size_t i : columns) {
    const std::string name =
        helpers::DatabaseHelper::quote_identifier(source ? m_read.pairs[i].first : m_read.pairs[i].second);
    // CONCAT_WS leaves NULLs out, so (NULL, 'x') and ('x', NULL) would read the same. The flags in
    // front tell them apart: 10 for the first row, 01 for the second.
    nulls += (nulls.empty() ? "" : ", ") + ("ISNULL(" + name + ")");
    // Texts in one character set, so that a side that stores them in another sums alike; other
    // kinds by their own bytes or text.
    values += ", " +
              (i < m_types.size() && RowMatch::by_collation(m_types[i]) ? "CONVERT(" + name + " USING utf8mb4)" : name);
  }
  // The separator keeps ('ab', 'c') apart from ('a', 'bc'). columns must name at least one column,
  // or CONCAT() would have no argument.
  return "CONCAT_WS(CHAR(31), CONCAT(" + nulls + ")" + values + ")";
}

std::string ReadBack::bucket_of(bool source) const {
  // Rows with a key fall by their key, so that a row changed stays in its bucket.
  return "CRC32(" + row_text(source, m_table.key_positions) + ") % " + std::to_string(m_buckets);
}

ReadBack::Sums ReadBack::sums(contracts::database::IConnection& connection, bool source,
                              const std::string& where) const {
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < m_read.shown(); ++i) all.push_back(i);
  const TableRead::Side& side = source ? m_read.source : m_read.target;
  // A sum, not an exclusive or: two equal rows of a table without a key do not cancel out.
  auto rows = connection.execute_reader("SELECT " + bucket_of(source) + " AS b, COUNT(*), SUM(CRC32(" +
                                        row_text(source, all) + ")) FROM " + quoted_table(side.schema, side.table) +
                                        (where.empty() ? "" : " WHERE " + where) + " GROUP BY b");
  Sums found;
  // A bucket without rows gives no group and so has no entry in the map, which run() allows for.
  while (rows->read()) {
    auto number = [&](int i) {
      return std::strtoull(std::string(rows->get_text(i).value_or("0")).c_str(), nullptr, 10);
    };
    found[number(0)] = {number(1), number(2)};
  }
  // The connection must be free again, as side_sums() may send it the next range.
  rows->close();
  return found;
}

std::vector<std::string> ReadBack::ranges(contracts::database::IConnection& connection, bool source) const {
  std::vector<std::string> conditions;
  // No ends means no conditions, which side_sums() takes as one sum over the whole table.
  if (m_ends.empty()) return conditions;
  const std::size_t k = m_table.key_positions.front();
  const std::string name =
      helpers::DatabaseHelper::quote_identifier(source ? m_read.pairs[k].first : m_read.pairs[k].second);
  // Each side's ranges split its own rows, in its own order, whatever the other's: the sums of a
  // bucket over them are the same. Open at both ends, so that no row of the target is left out.
  const DataType type = k < m_types.size() ? m_types[k] : DataType::UNKNOWN;
  const bool numeric = !RowMatch::by_collation(type) && type != DataType::BINARY && type != DataType::LARGE_BINARY &&
                       type != DataType::BIT && type != DataType::UNKNOWN;
  std::vector<std::string> ends;
  // Even in a numeric column the text itself decides: 42 goes in bare, 12.5 is quoted. Escaping is
  // left to the connection that will run the query.
  for (const auto& end : m_ends)
    ends.push_back(numeric && is_number(end) ? end : "'" + connection.escape_string(end) + "'");
  // Ends 100 and 200 give three conditions: below 100 or NULL, from 100 to below 200, and from 200
  // up. A row meets exactly one of them, so none is summed twice.
  for (std::size_t i = 0; i <= ends.size(); ++i)
    conditions.push_back(i == 0             ? "(" + name + " < " + ends[0] + " OR " + name + " IS NULL)"
                         : i == ends.size() ? name + " >= " + ends[i - 1]
                                            : name + " >= " + ends[i - 1] + " AND " + name + " < " + ends[i]);
  return conditions;
}

// Range 0 stays on the given connection and the others get a session each as far as these can be
// opened, so fewer sessions make the sum slower but not different.
ReadBack::Sums ReadBack::side_sums(contracts::database::IConnection& connection, bool source) const {
  const auto conditions = ranges(connection, source);
  if (conditions.empty()) return sums(connection, source, "");
  std::vector<std::shared_ptr<contracts::database::IConnection>> sessions;
  for (std::size_t i = 1; i < conditions.size(); ++i) {
    try {
      auto session = SessionSettings::open_like(connection);
      if (!session) break;
      sessions.push_back(session);
      // A worksheet sharing the run's session may hold the table locked: no other session reads it then.
      const auto& side = source ? m_read.source : m_read.target;
      // With this timeout the probe fails after two seconds instead of waiting long for a held
      // lock. LIMIT 0 opens the table without returning a row, and the default is restored before
      // the real sum.
      session->execute_no_query("SET SESSION lock_wait_timeout = 2");
      session->execute_as_model("SELECT 1 FROM " + quoted_table(side.schema, side.table) + " LIMIT 0");
      session->execute_no_query("SET SESSION lock_wait_timeout = DEFAULT");
    } catch (const Glib::Error& error) {
      g_debug("a table summed on fewer sessions: %s", error.what());
      // The size equals i only when this round's session was already added, so it is the one that
      // failed its probe. With four conditions and a failure at i = 3, two sessions remain for
      // ranges 1 and 2, and this connection takes 0 and 3.
      if (!sessions.empty() && sessions.size() == i) {
        sessions.back()->close();
        sessions.pop_back();
      }
      break;
    }
  }
  // Both vectors have their full size before a thread starts, and a range writes only its own
  // slot, so no lock is needed.
  std::vector<Sums> found(conditions.size());
  std::vector<std::exception_ptr> errors(conditions.size());
  auto sum = [&](contracts::database::IConnection& session, std::size_t i) {
    try {
      found[i] = sums(session, source, conditions[i]);
    } catch (...) {
      // An exception must not leave a thread's function. Keeping it here also lets an error on
      // this connection wait until the other threads, which use these local variables, are joined.
      errors[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sessions.size(); ++i)
    threads.emplace_back(foundation::guarded([&, i] { sum(*sessions[i], i + 1); }));
  // The ranges no session of its own was opened for go on this one, one after another.
  sum(connection, 0);
  for (std::size_t i = sessions.size() + 1; i < conditions.size(); ++i) sum(connection, i);
  for (auto& thread : threads) thread.join();
  for (const auto& session : sessions) session->close();
  // Errors are raised only after the joins and the closing of the sessions; if several ranges
  // failed, the first in range order is the one thrown.
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
  Sums total;
  for (const auto& part : found)
    for (const auto& [bucket, sum] : part) {
      // Buckets go by checksum and ranges by key value, so a bucket is usually spread over several
      // ranges: 10 rows in one and 4 in another add up to 14. A new entry starts at zero.
      auto& each = total[bucket];
      each.first += sum.first;
      each.second += sum.second;
    }
  return total;
}

std::vector<std::string> ReadBack::split_ends(std::size_t rows) const {
  std::vector<std::string> ends;
  // Below this size, or when rows are not found by key, the table is summed in one piece.
  if (!m_table.found_by_key || rows < 4 * BUCKET_ROWS * SUM_RANGES) return ends;
  const std::string name = helpers::DatabaseHelper::quote_identifier(m_read.pairs[m_table.key_positions.front()].first);
  // The source's values at even steps of its key's first column, which its index reads.
  for (int i = 1; i < SUM_RANGES; ++i) {
    // Multiplying before dividing keeps the steps even: four ranges over 1,000,000 rows would read
    // at offsets 250,000, 500,000 and 750,000.
    auto row = m_source.execute_as_model(
        "SELECT " + name + " FROM " + quoted_table(m_read.source.schema, m_read.source.table) + " WHERE " + name +
        " IS NOT NULL ORDER BY " + name + " LIMIT 1 OFFSET " + std::to_string(rows * i / SUM_RANGES));
    const auto value = row && row->get_n_rows() ? row->get_text_at(0, 0) : std::nullopt;
    // No value means the offset lies past the last row that is not NULL, so later offsets would
    // find nothing either.
    if (!value) break;
    // The first column of a composite key can repeat. The values come in order, so comparing with
    // the last one is enough to drop repeats, which would only make empty ranges.
    if (ends.empty() || ends.back() != *value) ends.emplace_back(*value);
  }
  return ends;
}

// Call this at most once, before run(): assigning over a thread not yet joined ends the program.
// Until run() has joined it, the source connection belongs to the thread.
void ReadBack::begin(std::size_t rows) {
  m_buckets = std::max<std::size_t>(1, rows / BUCKET_ROWS);
  m_begun = true;
  m_source_thread = std::thread(foundation::guarded([this, rows] {
    try {
      // If this throws, m_ends stays empty and the sum below covers the whole table, on both sides
      // alike.
      m_ends = split_ends(rows);
    } catch (const Glib::Error& error) {
      g_debug("a table summed whole: %s", error.what());
    }
    try {
      m_source_sums = side_sums(m_source, true);
    } catch (...) {
      // Kept for run(), which throws it on the caller's thread.
      m_source_error = std::current_exception();
    }
  }));
}

std::vector<RowKey> ReadBack::differing(const std::string& source_where, const std::string& target_where, int skipped,
                                        const std::function<bool()>& cancelled) {
  const TableRead& read = m_read;
  // Each stream holds its own connection until it is destroyed at the end of this method, which
  // closes its reader.
  OrderedRows source(m_source,
                     m_source.statement()->show_content(read.source.schema, read.source.schema, read.source.table,
                                                        read.source_columns, source_where, read.source_order, 0, 0),
                     read.merge, read.shown(), read.source.sort_length);
  OrderedRows target(m_target,
                     m_target.statement()->show_content(read.target.schema, read.target.schema, read.target.table,
                                                        read.target_columns, target_where, read.target_order, 0, 0),
                     read.merge, read.shown(), read.target.sort_length);
  std::vector<RowKey> keys;
  merge_rows(source, target, read.merge, cancelled, [&](int version, OrderedRows& s, OrderedRows& t) {
    if (version == model::data::ROW_UNCHANGED || (version & skipped)) return;
    // A deleted row exists only in the target, and the source may already be at its end, so its
    // key comes from the target. The key's columns are in the order finding_query() expects.
    keys.push_back((version == model::data::ROW_DELETED ? t : s).key(m_table.key_positions));
  });
  return keys;
}

ReadBack::Result ReadBack::run(int skipped, const std::function<bool()>& cancelled) {
  // Without an earlier begin(), 0 rows make one bucket and no ranges. If that bucket differs, both
  // tables are read whole, as 1 * 2 is more than 1.
  if (!m_begun) begin(0);
  // The source's sums were begun before the writing; the target's ranges are the source's.
  if (m_source_thread.joinable()) m_source_thread.join();
  if (m_source_error) std::rethrow_exception(m_source_error);
  const Sums target_sums = side_sums(m_target, false);
  std::set<std::uint64_t> differ;
  for (const auto& [bucket, sum] : m_source_sums) {
    auto found = target_sums.find(bucket);
    if (found == target_sums.end() || found->second != sum) differ.insert(bucket);
  }
  // The loop above starts from the source's buckets, so one that holds rows only in the target has
  // to be found from this side.
  for (const auto& [bucket, sum] : target_sums)
    if (!m_source_sums.count(bucket)) differ.insert(bucket);
  Result result;
  if (differ.empty() || (cancelled && cancelled())) return result;
  // Most buckets differing: the whole tables are read rather than filtered row by row.
  std::string source_where, target_where;
  // With 10 buckets, 5 that differ are still filtered and 6 are not. The filter computes a
  // checksum for the rows it tests, which pays off only when it leaves many out.
  if (differ.size() * 2 <= m_buckets) {
    std::string list;
    for (auto bucket : differ) list += (list.empty() ? "" : ", ") + std::to_string(bucket);
    source_where = bucket_of(true) + " IN (" + list + ")";
    target_where = bucket_of(false) + " IN (" + list + ")";
  }
  const auto keys = differing(source_where, target_where, skipped, cancelled);
  // A stop in the middle of the read counts nothing it did not finish.
  if (cancelled && cancelled()) return result;
  // The sums only point to buckets; the row comparison decides. When the differing rows are all of
  // a skipped version, the count is 0 and no query is built.
  result.differ = keys.size();
  if (!keys.empty()) {
    auto model = m_table.model_of({});
    const auto script = m_builder.for_script();
    // The builder made for scripts writes the literals when there is one, otherwise the engine's
    // own does.
    result.query = finding_query(script ? *script : m_builder, *model, m_table.key_positions, keys);
  }
  return result;
}

}  // namespace orvandel::vossa::transform
