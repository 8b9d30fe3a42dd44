#include "vossa/transform/read_back.hpp"

#include <algorithm>
#include <map>
#include <set>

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

namespace orvandel::vossa::transform {

using model::data::DataType;
using supports::database::RowMatch;

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The table's columns of a row read with those that only order it.
RowTexts shown_of(const RowTexts& row, std::size_t shown) {
  return RowTexts(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(shown, row.size())));
}

bool same_shown(const RowTexts& a, const RowTexts& b, std::size_t shown) {
  for (std::size_t i = 0; i < shown; ++i)
    if ((i < a.size() ? a[i] : std::nullopt) != (i < b.size() ? b[i] : std::nullopt)) return false;
  return true;
}

RowKey key_of(const RowTexts& row, const std::vector<std::size_t>& columns) {
  RowKey key;
  for (std::size_t i : columns) key.push_back(i < row.size() ? row[i] : std::nullopt);
  return key;
}

std::string quoted_table(const std::string& schema, const std::string& table) {
  return helpers::DatabaseHelper::quote_identifier(schema) + "." + helpers::DatabaseHelper::quote_identifier(table);
}

// Whether `expected` (a row written, or one deleted when `deleted`) reads back so from `target`, read
// in key order beside the expected rows, which come in that order too.
bool reads_back(OrderedRows& target, const MergeKey& merge, std::size_t shown, const RowTexts& expected, bool deleted) {
  int c = 1;
  while (target.more() && (c = compare_to(expected, target, merge)) > 0) target.advance();
  const bool held = target.more() && c == 0;
  bool same = deleted ? !held : held;
  for (std::size_t i = 0; same && held && i < shown; ++i)
    same = target.text(i) == (i < expected.size() ? view(expected[i]) : std::nullopt);
  return same;
}

std::string query_of(const contracts::database::IBuildable& builder, const TableWrite& table,
                     const std::vector<RowKey>& differ) {
  if (differ.empty()) return {};
  auto model = table.model_of({});
  const auto script = builder.for_script();
  return finding_query(script ? *script : builder, *model, table.key_positions, differ);
}

// Batches of rows looked up on several sessions at once, each batch's keys kept in its place.
class Lookups {
public:
  using Batch = std::vector<DifferenceFile::Entry>;
  using Check = std::function<std::vector<RowKey>(contracts::database::IConnection&, const Batch&)>;

  Lookups(const std::vector<contracts::database::IConnection*>& sessions, Check check) : m_check(std::move(check)) {
    for (auto* session : sessions) m_threads.emplace_back(foundation::guarded([this, session] { look_up(*session); }));
  }
  ~Lookups() { end(); }

  // Waits while each session has two batches waiting.
  void add(Batch&& batch) {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_waiting.size() < 2 * m_threads.size() || m_error; });
    if (m_error) return;
    m_waiting.emplace_back(m_found.size(), std::move(batch));
    m_found.emplace_back();
    lock.unlock();
    m_changed.notify_all();
  }
  // The keys found, batch after batch; throws the first session's error.
  std::vector<RowKey> finish() {
    end();
    if (m_error) std::rethrow_exception(m_error);
    std::vector<RowKey> keys;
    for (auto& found : m_found)
      for (auto& key : found) keys.push_back(std::move(key));
    return keys;
  }

private:
  void end() {
    {
      std::lock_guard lock(m_lock);
      m_ending = true;
    }
    m_changed.notify_all();
    for (auto& thread : m_threads)
      if (thread.joinable()) thread.join();
  }
  void look_up(contracts::database::IConnection& session) {
    for (;;) {
      std::pair<std::size_t, Batch> next;
      {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty()) return;
        next = std::move(m_waiting.front());
        m_waiting.pop_front();
      }
      m_changed.notify_all();
      try {
        auto keys = m_check(session, next.second);
        std::lock_guard lock(m_lock);
        m_found[next.first] = std::move(keys);
      } catch (...) {
        std::lock_guard lock(m_lock);
        if (!m_error) m_error = std::current_exception();
        m_waiting.clear();
      }
      m_changed.notify_all();
    }
  }

  Check m_check;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::pair<std::size_t, Batch>> m_waiting;
  std::vector<std::vector<RowKey>> m_found;
  bool m_ending = false;
  std::exception_ptr m_error;
  std::vector<std::thread> m_threads;
};

}  // namespace

std::string key_range(const std::vector<std::string>& names, const std::vector<std::string>& first,
                      const std::vector<std::string>& last) {
  // (a, b) >= (x, y) as a > x OR (a = x AND b >= y), which a range read serves where the row's form
  // would not.
  auto bound = [&](const std::vector<std::string>& values, const char* beyond, const char* at) {
    std::string text;
    for (std::size_t k = names.size(); k-- > 0;)
      text = k + 1 == names.size()
                 ? names[k] + at + values[k]
                 : names[k] + beyond + values[k] + " OR (" + names[k] + " = " + values[k] + " AND (" + text + "))";
    return "(" + text + ")";
  };
  return bound(first, " > ", " >= ") + " AND " + bound(last, " < ", " <= ");
}

std::string finding_query(const contracts::database::IBuildable& builder, const model::data::TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys) {
  const auto& all = model.get_columns();
  auto type = [&](std::size_t k) { return all[columns[k]]->get_data_type(); };
  // The text of a FLOAT or DOUBLE is rounded and finds no row; other columns find it where there are.
  std::vector<std::size_t> used;
  for (std::size_t k = 0; k < columns.size(); ++k)
    if (type(k) != DataType::FLOAT && type(k) != DataType::DOUBLE) used.push_back(k);
  if (used.empty())
    for (std::size_t k = 0; k < columns.size(); ++k) used.push_back(k);
  auto name = [&](std::size_t k) { return helpers::DatabaseHelper::quote_identifier(all[columns[k]]->get_name()); };
  auto value = [&](const RowKey& key, std::size_t k) { return RowCopy::literal(builder, type(k), view(key[k]), true); };
  bool nulls = false;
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
  for (const auto& column : table.read->get_columns())
    m_types.push_back(table.rounded.count(column->get_name()) ? DataType::FLOAT : column->get_data_type());
}

std::string ReadBack::literal(std::size_t column, const std::optional<std::string>& text) const {
  return RowCopy::literal(m_builder, m_types[column], view(text), true);
}

std::vector<RowTexts> ReadBack::rows_of(contracts::database::IConnection& connection, const std::string& sql,
                                        std::size_t columns) const {
  std::vector<RowTexts> rows;
  auto reader = connection.execute_reader(sql);
  while (reader->read()) {
    RowTexts row;
    for (std::size_t i = 0; i < columns; ++i) {
      auto text = reader->get_text(static_cast<int>(i));
      row.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  reader->close();
  return rows;
}

std::vector<RowKey> ReadBack::check_by_key(contracts::database::IConnection& target, const Entries& batch) {
  const auto& key = m_table.key_positions;
  std::map<RowKey, const DifferenceFile::Entry*> expected;
  std::string list;
  for (const auto& entry : batch) {
    RowKey row_key = key_of(entry.version == model::data::ROW_DELETED ? entry.target : entry.source, key);
    std::string tuple;
    for (std::size_t k = 0; k < key.size(); ++k) tuple += (k ? ", " : "") + literal(key[k], row_key[k]);
    list += (list.empty() ? "" : ", ") + (key.size() == 1 ? tuple : "(" + tuple + ")");
    expected.emplace(std::move(row_key), &entry);
  }
  std::string names;
  for (std::size_t k : key)
    names += (names.empty() ? "" : ", ") + helpers::DatabaseHelper::quote_identifier(m_read.pairs[k].second);
  const auto rows =
      rows_of(target,
              "SELECT " + m_read.target_columns + " FROM " + quoted_table(m_read.target.schema, m_read.target.table) +
                  " WHERE " + (key.size() == 1 ? names : "(" + names + ")") + " IN (" + list + ")",
              m_read.shown());
  std::set<RowKey> alike, differ;
  for (const auto& row : rows) {
    RowKey row_key = key_of(row, key);
    auto found = expected.find(row_key);
    // A key of other bytes: a row the collation holds equal to one written, which it replaced.
    if (found == expected.end()) continue;
    const bool same =
        found->second->version != model::data::ROW_DELETED && same_shown(row, found->second->source, m_read.shown());
    (same ? alike : differ).insert(std::move(row_key));
  }
  std::vector<RowKey> result;
  for (const auto& [row_key, entry] : expected)
    if (differ.count(row_key) || (entry->version != model::data::ROW_DELETED && !alike.count(row_key)))
      result.push_back(row_key);
  return result;
}

std::vector<RowKey> ReadBack::check_by_values(const Entries& batch) {
  std::set<RowTexts> values;
  for (const auto& entry : batch) {
    if (entry.version != model::data::ROW_DELETED) values.insert(shown_of(entry.source, m_read.shown()));
    if (entry.version != model::data::ROW_INSERTED) values.insert(shown_of(entry.target, m_read.shown()));
  }
  std::string on_target, on_source;
  for (const auto& row : values) {
    std::string target_match, source_match;
    for (std::size_t i = 0; i < m_read.shown(); ++i) {
      const std::string value = literal(i, row[i]);
      target_match +=
          (i ? " AND " : "") +
          RowMatch::condition(helpers::DatabaseHelper::quote_identifier(m_read.pairs[i].second), m_types[i], value);
      source_match +=
          (i ? " AND " : "") +
          RowMatch::condition(helpers::DatabaseHelper::quote_identifier(m_read.pairs[i].first), m_types[i], value);
    }
    on_target += (on_target.empty() ? "(" : " OR (") + target_match + ")";
    on_source += (on_source.empty() ? "(" : " OR (") + source_match + ")";
  }
  auto held = [&](contracts::database::IConnection& connection, const std::string& columns, const std::string& schema,
                  const std::string& table, const std::string& where) {
    auto rows = rows_of(connection, "SELECT " + columns + " FROM " + quoted_table(schema, table) + " WHERE " + where,
                        m_read.shown());
    std::map<RowTexts, std::size_t> counts;
    for (auto& row : rows) ++counts[std::move(row)];
    return counts;
  };
  const auto target_counts =
      held(m_target, m_read.target_columns, m_read.target.schema, m_read.target.table, on_target);
  const auto source_counts =
      held(m_source, m_read.source_columns, m_read.source.schema, m_read.source.table, on_source);
  std::vector<RowKey> result;
  for (const auto& row : values) {
    auto count = [&](const std::map<RowTexts, std::size_t>& counts) {
      auto found = counts.find(row);
      return found == counts.end() ? std::size_t(0) : found->second;
    };
    if (count(target_counts) != count(source_counts)) result.push_back(key_of(row, m_table.key_positions));
  }
  return result;
}

// The table read whole in the comparison's order beside the entries, which are in that order too:
// where most rows were written, one read costs less than finding each.
std::vector<RowKey> ReadBack::check_in_order(DifferenceFile& file, int skipped,
                                             const std::function<bool()>& cancelled) {
  std::vector<RowKey> differ;
  OrderedRows target(m_target,
                     m_target.statement()->show_content(m_read.target.schema, m_read.target.schema, m_read.target.table,
                                                        m_read.target_columns, "", m_read.target_order, 0, 0),
                     m_read.merge, m_read.shown(), m_read.target.sort_length);
  file.rewind();
  DifferenceFile::Entry entry;
  std::size_t step = 0;
  const int wanted = (model::data::ROW_DELETED | model::data::ROW_UPDATED | model::data::ROW_INSERTED) & ~skipped;
  while (file.next(entry, wanted)) {
    if ((++step & 0xfff) == 0 && cancelled && cancelled()) break;
    const bool deleted = entry.version == model::data::ROW_DELETED;
    const RowTexts& expected = deleted ? entry.target : entry.source;
    if (!reads_back(target, m_read.merge, m_read.shown(), expected, deleted))
      differ.push_back(key_of(expected, m_table.key_positions));
  }
  return differ;
}

ReadBack::Result ReadBack::run(DifferenceFile& file, int skipped, std::size_t query_bytes, std::size_t written,
                               std::size_t table_rows, const std::function<bool()>& cancelled) {
  Result result;
  std::vector<RowKey> differ;
  if (m_table.found_by_key && written * 4 >= table_rows) {
    differ = check_in_order(file, skipped, cancelled);
    result.differ = differ.size();
    result.query = query_of(m_builder, m_table, differ);
    return result;
  }
  // Many batches of keys are looked up on sessions of their own beside the run's.
  std::vector<std::shared_ptr<contracts::database::IConnection>> copies;
  if (m_table.found_by_key && written > 2 * BatchWriter::BATCH_ROWS) copies = lookup_sessions();
  std::unique_ptr<Lookups> lookups;
  if (!copies.empty()) {
    std::vector<contracts::database::IConnection*> sessions{&m_target};
    for (const auto& copy : copies) sessions.push_back(copy.get());
    lookups = std::make_unique<Lookups>(sessions, [this](contracts::database::IConnection& target,
                                                         const Entries& batch) { return check_by_key(target, batch); });
  }
  Entries batch;
  std::size_t bytes = 0;
  auto check = [&] {
    if (lookups) {
      lookups->add(std::move(batch));
    } else {
      for (auto& key : m_table.found_by_key ? check_by_key(m_target, batch) : check_by_values(batch))
        differ.push_back(std::move(key));
    }
    batch.clear();
    bytes = 0;
  };
  file.rewind();
  DifferenceFile::Entry entry;
  const int wanted = (model::data::ROW_DELETED | model::data::ROW_UPDATED | model::data::ROW_INSERTED) & ~skipped;
  while (file.next(entry, wanted)) {
    if (cancelled && cancelled()) break;
    // A literal takes at most twice its text's bytes, and a row found by its values is named twice.
    for (const auto& row : {&entry.source, &entry.target})
      for (const auto& value : *row) bytes += (value ? value->size() * 2 : 0) + 80;
    batch.push_back(entry);
    if (batch.size() >= BatchWriter::BATCH_ROWS || bytes * 2 >= query_bytes) check();
  }
  if (!batch.empty()) check();
  if (lookups) {
    auto found = lookups->finish();
    lookups.reset();
    for (const auto& copy : copies) copy->close();
    differ = std::move(found);
  }
  result.differ = differ.size();
  result.query = query_of(m_builder, m_table, differ);
  return result;
}

std::vector<std::shared_ptr<contracts::database::IConnection>> ReadBack::lookup_sessions() {
  std::vector<std::shared_ptr<contracts::database::IConnection>> copies;
  for (int i = 0; i < LOOKUP_SESSIONS; ++i) {
    try {
      auto copy = m_target.open_copy();
      if (!copy) break;
      // TIMESTAMP values in the zone the comparison read them in.
      copy->execute_no_query("SET time_zone = '+00:00'");
      copies.push_back(std::move(copy));
    } catch (const Glib::Error& error) {
      g_debug("rows read back on fewer sessions: %s", error.what());
      break;
    }
  }
  return copies;
}

bool ReadAlong::fits(const TableRead& read, const TableWrite& table) {
  const MergeKey& merge = read.merge;
  return table.found_by_key && !merge.positions.empty() && merge.positions == table.key_positions &&
         std::all_of(merge.orders.begin(), merge.orders.end(),
                     [](KeyOrder order) { return order == KeyOrder::NUMBER; });
}

ReadAlong::ReadAlong(std::shared_ptr<contracts::database::IConnection> reader,
                     const contracts::database::IBuildable& builder, const TableRead& read, const TableWrite& table)
    : m_reader(std::move(reader)), m_builder(builder), m_read(read), m_table(table) {
  for (const auto& column : table.read->get_columns())
    m_types.push_back(table.rounded.count(column->get_name()) ? DataType::FLOAT : column->get_data_type());
  // The writer's rows before their commit, and TIMESTAMP values in the zone the comparison read them in.
  m_reader->execute_no_query("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
  m_reader->execute_no_query("SET time_zone = '+00:00'");
  m_thread = std::thread(foundation::guarded([this] { read_ranges(); }));
}

ReadAlong::~ReadAlong() {
  if (m_thread.joinable()) {
    {
      std::lock_guard lock(m_lock);
      m_ending = true;
      m_waiting.clear();
    }
    m_changed.notify_all();
    m_thread.join();
  }
  m_reader->close();
}

void ReadAlong::add(std::vector<RowTexts>&& rows) {
  if (rows.empty()) return;
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [this] { return m_waiting.size() < 2 || m_error; });
  // A reader that failed reads nothing more: the table is read back after its commit.
  if (m_error) return;
  m_waiting.push_back(std::move(rows));
  lock.unlock();
  m_changed.notify_all();
}

void ReadAlong::read_ranges() {
  for (;;) {
    std::vector<RowTexts> rows;
    {
      std::unique_lock lock(m_lock);
      m_changed.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
      if (m_waiting.empty()) return;
      rows = std::move(m_waiting.front());
      m_waiting.pop_front();
    }
    m_changed.notify_all();
    try {
      check(rows);
    } catch (...) {
      std::lock_guard lock(m_lock);
      m_error = std::current_exception();
      m_waiting.clear();
    }
    m_changed.notify_all();
  }
}

void ReadAlong::check(const std::vector<RowTexts>& rows) {
  const auto& key = m_table.key_positions;
  std::vector<std::string> names, first, last;
  for (std::size_t k : key) {
    const auto& low = rows.front()[k];
    const auto& high = rows.back()[k];
    // A key without NULLs is what the range is made for.
    if (!low || !high) throw Glib::Error(g_quark_from_static_string("default"), -1, "A key read back is NULL.");
    names.push_back(helpers::DatabaseHelper::quote_identifier(m_read.pairs[k].second));
    first.push_back(RowCopy::literal(m_builder, m_types[k], *low, true));
    last.push_back(RowCopy::literal(m_builder, m_types[k], *high, true));
  }
  OrderedRows target(*m_reader,
                     m_reader->statement()->show_content(m_read.target.schema, m_read.target.schema,
                                                         m_read.target.table, m_read.target_columns,
                                                         key_range(names, first, last), m_read.target_order, 0, 0),
                     m_read.merge, m_read.shown(), m_read.target.sort_length);
  std::vector<RowKey> differ;
  for (const auto& row : rows)
    if (!reads_back(target, m_read.merge, m_read.shown(), row, false)) differ.push_back(key_of(row, key));
  std::lock_guard lock(m_lock);
  for (auto& each : differ) m_differ.push_back(std::move(each));
}

std::optional<ReadBack::Result> ReadAlong::finish() {
  {
    std::lock_guard lock(m_lock);
    m_ending = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
  if (m_error) {
    try {
      std::rethrow_exception(m_error);
    } catch (const std::exception& error) {  // Glib::Error too
      g_debug("rows read back after the commit: %s", error.what());
    }
    return std::nullopt;
  }
  ReadBack::Result result;
  result.differ = m_differ.size();
  result.query = query_of(m_builder, m_table, m_differ);
  return result;
}

}  // namespace orvandel::vossa::transform
