#include "vossa/transform/userdata_synchronizer.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/row_match.hpp"
#include "vossa/transform/key_order.hpp"
#include "vossa/transform/row_copy.hpp"
#include "vossa/transform/session_settings.hpp"
#include "vossa/transform/table_trim.hpp"

namespace orvandel::vossa::transform {

using model::data::DataSetModel;
using model::data::TableModel;
using model::meta::MetaSchema;
using model::meta::MetaTable;
using supports::data::extractors::BulkInsert;
using supports::database::ExactRead;

namespace {

Glib::Error sync_error(const std::string& message) {
  return Glib::Error(g_quark_from_static_string("default"), -1, message);
}

using Pairs = TableTrim::FieldPairs;

// The source and target columns compared for one table pair: the field mapping's pairs, or the
// columns both tables have under one name; the key mapping's columns are compared too. A generated
// column is neither compared nor written.
Pairs compared_columns(const MetaTable& source, const MetaTable& target, const Pairs& fields, const Pairs& keys) {
  auto stored = [](const MetaTable& table, const std::string& name) {
    const auto& columns = table.get_columns();
    return std::any_of(columns.begin(), columns.end(),
                       [&](const auto& c) { return c->get_name() == name && !c->get_is_virtual(); });
  };
  Pairs pairs;
  if (fields.empty()) {
    for (const auto& column : target.get_columns())
      if (!column->get_is_virtual() && stored(source, column->get_name()))
        pairs.emplace_back(column->get_name(), column->get_name());
  } else {
    pairs = fields;
  }
  // A name the tables do not have would quietly compare, or key, something else than was chosen.
  auto check = [&](const std::string& from, const std::string& to) {
    if (!stored(source, from))
      throw sync_error("The mapping of " + source.get_name() + " names no stored column " + from + " of it.");
    if (!stored(target, to))
      throw sync_error("The mapping of " + source.get_name() + " names no stored column " + to + " of " +
                       target.get_name() + ".");
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    check(pairs[i].first, pairs[i].second);
    for (std::size_t j = 0; j < i; ++j)
      if (pairs[j].second == pairs[i].second)
        throw sync_error("The mapping of " + source.get_name() + " fills " + pairs[i].second + " twice.");
  }
  for (const auto& [from, to] : keys) {
    check(from, to);
    auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.second == to; });
    if (found == pairs.end()) pairs.emplace_back(from, to);
    // The key names its own source column over a pair made by name, never over one chosen.
    else if (fields.empty()) found->first = from;
    else if (found->first != from) throw sync_error("The mapping of " + source.get_name() + " fills " + to + " twice.");
  }
  return pairs;
}

using RowKey = std::vector<std::optional<std::string>>;

// One side of a table pair, read as a stream in key order.
class OrderedRows {
public:
  OrderedRows(contracts::database::IConnection& connection, const std::string& sql)
      : m_reader(connection.execute_reader(sql)) {
    m_lengths.resize(static_cast<std::size_t>(std::max(m_reader->get_field_count(), 0)));
    advance();
  }
  ~OrderedRows() {
    // The connection must be free for the next statement.
    try {
      if (!m_reader->get_is_closed()) m_reader->close();
    } catch (const Glib::Error& error) {
      g_warning("could not end a read: %s", error.what());
    }
  }
  OrderedRows(const OrderedRows&) = delete;
  OrderedRows& operator=(const OrderedRows&) = delete;

  bool more() const { return m_more; }
  void advance() {
    m_more = m_reader->read();
    if (m_more) ++m_read;
  }
  std::size_t read() const { return m_read; }
  std::optional<std::string_view> text(std::size_t column) const {
    return m_reader->get_text(static_cast<int>(column));
  }
  RowKey key(const std::vector<std::size_t>& columns) const {
    RowKey key;
    for (std::size_t i : columns) {
      auto value = text(i);
      key.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
    }
    return key;
  }
  // An empty model of the stream's columns.
  Glib::RefPtr<TableModel> model() const {
    std::vector<model::data::ColumnPtr> columns;
    for (const auto& column : m_reader->get_columns()) columns.push_back(column->clone());
    return TableModel::create_with_columns(std::move(columns));
  }
  // Copies the current row into `model` (made by model()).
  void copy_to(TableModel& model) {
    const auto row = m_reader->get_row();
    for (std::size_t i = 0; i < m_lengths.size(); ++i) m_lengths[i] = row.lengths[i];
    model.append_text_row(row.values, m_lengths.data());
  }

private:
  std::shared_ptr<providers::contracts::IDataReader> m_reader;
  std::vector<std::size_t> m_lengths;
  std::size_t m_read = 0;
  bool m_more = false;
};

// Merges two streams sorted in the same key order, calling `each(version, source, target)` for
// every row: ROW_INSERTED (only in the source), ROW_DELETED (only in the target), ROW_UPDATED
// (paired, some column differs) or ROW_UNCHANGED. Rows of one key on both sides pair one to one, so
// a table without a key compares as a multiset. Stops early when `stop` says so.
template <class Each>
void merge_rows(OrderedRows& source, OrderedRows& target, const std::vector<std::size_t>& key,
                const std::vector<int>& orders, std::size_t columns, const std::function<bool()>& stop, Each&& each) {
  auto order = [&]() {
    for (std::size_t k = 0; k < key.size(); ++k)
      if (int c = compare_key(source.text(key[k]), target.text(key[k]), static_cast<KeyOrder>(orders[k]))) return c;
    return 0;
  };
  std::size_t step = 0;
  while (source.more() || target.more()) {
    if ((++step & 0x3fff) == 0 && stop && stop()) return;
    const int c = !source.more() ? 1 : !target.more() ? -1 : order();
    if (c < 0) {
      each(model::data::ROW_INSERTED, source, target);
      source.advance();
    } else if (c > 0) {
      each(model::data::ROW_DELETED, source, target);
      target.advance();
    } else {
      bool same = true;
      for (std::size_t i = 0; i < columns && same; ++i) same = source.text(i) == target.text(i);
      each(same ? model::data::ROW_UNCHANGED : model::data::ROW_UPDATED, source, target);
      source.advance();
      target.advance();
    }
  }
}

// Marks the columns at `key` as the key by which rows pair and are found (none: every column).
void flag_key(TableModel& model, const std::vector<std::size_t>& key, bool whole_row) {
  auto& columns = model.get_columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool keyed = !whole_row && std::find(key.begin(), key.end(), i) != key.end();
    columns[i]->set_flags((columns[i]->get_flags() & ~unsigned(model::data::COLUMN_PRIMARY_KEY)) |
                          (keyed ? unsigned(model::data::COLUMN_PRIMARY_KEY) : 0u));
  }
}

// A query on the target table that finds the rows of `keys`.
std::string finding_query(const contracts::database::IBuildable& builder, const TableModel& model,
                          const std::vector<std::size_t>& columns, const std::vector<RowKey>& keys) {
  const auto& all = model.get_columns();
  auto type = [&](std::size_t k) { return all[columns[k]]->get_data_type(); };
  // The text of a FLOAT or DOUBLE is rounded and finds no row; other columns find it where there are.
  std::vector<std::size_t> used;
  for (std::size_t k = 0; k < columns.size(); ++k)
    if (type(k) != model::data::DataType::FLOAT && type(k) != model::data::DataType::DOUBLE) used.push_back(k);
  if (used.empty())
    for (std::size_t k = 0; k < columns.size(); ++k) used.push_back(k);
  const std::size_t shown = keys.size();
  auto name = [&](std::size_t k) { return helpers::DatabaseHelper::quote_identifier(all[columns[k]]->get_name()); };
  auto value = [&](const RowKey& key, std::size_t k) {
    return RowCopy::literal(
        builder, type(k), key[k] ? std::optional<std::string_view>(*key[k]) : std::optional<std::string_view>(), true);
  };
  bool nulls = false;
  for (std::size_t i = 0; i < shown; ++i)
    for (std::size_t k : used) nulls = nulls || !keys[i][k];
  // A text's IN (...) follows the collation, which finds rows of other bytes too.
  for (std::size_t k : used) nulls = nulls || supports::database::RowMatch::by_collation(type(k));
  auto joined = [&](const std::function<std::string(std::size_t)>& each, const char* separator) {
    std::string text;
    for (std::size_t k : used) text += (text.empty() ? "" : separator) + each(k);
    return text;
  };
  std::string where;
  if (nulls) {
    // NULL equals nothing in IN (...).
    for (std::size_t i = 0; i < shown; ++i)
      where += (i ? " OR (" : "(") +
               joined(
                   [&](std::size_t k) {
                     return supports::database::RowMatch::condition(name(k), type(k), value(keys[i], k));
                   },
                   " AND ") +
               ")";
  } else {
    const bool one = used.size() == 1;
    std::string list;
    for (std::size_t i = 0; i < shown; ++i) {
      const std::string row = joined([&](std::size_t k) { return value(keys[i], k); }, ", ");
      list += (i ? ", " : "") + (one ? row : "(" + row + ")");
    }
    const std::string names = joined(name, ", ");
    where = (one ? names : "(" + names + ")") + " IN (" + list + ")";
  }
  return "SELECT * FROM " + helpers::DatabaseHelper::quote_identifier(model.get_schema()) + "." +
         helpers::DatabaseHelper::quote_identifier(model.get_entity()) + " WHERE " + where + ";";
}

std::string row_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// Whether the table's column `name` is read rounded (a FLOAT).
bool is_rounded(const MetaTable& table, const std::string& name) {
  const auto& columns = table.get_columns();
  auto found = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c->get_name() == name; });
  return found != columns.end() && ExactRead::is_rounded(**found);
}

std::string seconds(std::int64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(microseconds) / 1e6);
  return text;
}

// The triggers of one target table, dropped while its rows are written and created again exactly as
// they were (definer, sql_mode, in their order of action) however the writing ends. The table is
// held (LOCK TABLES ... WRITE) from before the triggers are read until release(), so another
// session writing it waits and its rows meet the triggers.
class TriggersOff {
public:
  // Holds the table, reads every trigger of it, then drops them; throws when one cannot be read or
  // dropped (those dropped by then are created again first, and the table is let go).
  TriggersOff(contracts::database::IConnection& connection, std::string schema, std::string table)
      : m_connection(connection), m_schema(std::move(schema)), m_table(std::move(table)) {
    const std::string filter = "EVENT_OBJECT_SCHEMA = '" + m_connection.escape_string(m_schema) +
                               "' AND EVENT_OBJECT_TABLE = '" + m_connection.escape_string(m_table) + "'";
    // A trigger that this account could not create again under its definer is never dropped.
    auto names = m_connection.execute_as_model(
        "SELECT TRIGGER_NAME, DEFINER FROM information_schema.TRIGGERS WHERE " + filter +
        " AND NOT (DEFINER = CURRENT_USER() OR EXISTS (SELECT 1 FROM information_schema.USER_PRIVILEGES WHERE "
        "PRIVILEGE_TYPE IN ('SUPER', 'SET USER') AND GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), "
        "'''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')))");
    if (names->get_n_rows())
      throw sync_error("This account cannot create trigger " + std::string(names->get_text_at(0, 0).value_or("")) +
                       " again as its definer " + std::string(names->get_text_at(1, 0).value_or("")) +
                       ": the triggers stay on.");
    m_connection.execute_no_query("LOCK TABLES " + qualified(m_table) + " WRITE");
    m_locked = true;
    try {
      // Read under the hold: what is dropped is what is created again.
      names = m_connection.execute_as_model("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE " + filter +
                                            " ORDER BY ACTION_ORDER, TRIGGER_NAME");
      for (guint row = 0; row < names->get_n_rows(); ++row) {
        Trigger trigger;
        trigger.name = std::string(names->get_text_at(0, row).value_or(""));
        // The text as written, where information_schema would give escapes already resolved.
        auto shown = m_connection.execute_as_model("SHOW CREATE TRIGGER " + qualified(trigger.name));
        if (!shown || shown->get_n_rows() != 1 || shown->get_n_columns() < 5)
          throw sync_error("SHOW CREATE TRIGGER gave nothing for " + trigger.name + ".");
        trigger.sql_mode = std::string(shown->get_text_at(1, 0).value_or(""));
        trigger.statement = std::string(shown->get_text_at(2, 0).value_or(""));
        trigger.charset = std::string(shown->get_text_at(3, 0).value_or(""));
        trigger.collation = std::string(shown->get_text_at(4, 0).value_or(""));
        m_triggers.push_back(std::move(trigger));
      }
      m_since = g_get_monotonic_time();
      for (const auto& trigger : m_triggers) {
        m_connection.execute_no_query("DROP TRIGGER " + qualified(trigger.name));
        ++m_dropped;
      }
    } catch (const Glib::Error&) {
      for (const auto& line : restore()) g_warning("%s", line.c_str());
      release();
      throw;
    }
  }
  ~TriggersOff() {
    for (const auto& line : restore()) g_warning("%s", line.c_str());
    release();
  }
  TriggersOff(const TriggersOff&) = delete;
  TriggersOff& operator=(const TriggersOff&) = delete;

  // Creates the dropped triggers again; a line for each that is still missing, with its statement,
  // so that the user can run it. A lost session took its hold with it: a new one creates them.
  std::vector<std::string> restore() {
    std::vector<std::string> failures;
    if (!m_dropped) return failures;
    m_off_for = g_get_monotonic_time() - m_since;
    bool lost = false;
    auto missing = create_again(m_connection, {}, lost);
    if (!missing.empty() && lost) {
      try {
        if (auto fresh = m_connection.open_copy()) {
          // A hold the server has not yet taken from the lost session would keep this one waiting.
          fresh->execute_no_query("SET SESSION lock_wait_timeout = 30");
          missing = create_again(*fresh, missing, lost);
          fresh->close();
        }
      } catch (const Glib::Error& error) {
        failures.push_back(std::string("No new session could create the triggers again: ") + error.what());
      }
    }
    for (std::size_t i : missing)
      failures.push_back(m_triggers[i].name + ": " + m_errors[i] + "\n" + m_triggers[i].statement);
    m_dropped = 0;
    return failures;
  }

  // Lets the table go; other sessions writing it go on.
  void release() {
    if (!m_locked) return;
    m_locked = false;
    try {
      m_connection.execute_no_query("UNLOCK TABLES");
    } catch (const Glib::Error& error) {
      // A lost session holds nothing any more.
      g_warning("could not let table %s go: %s", m_table.c_str(), error.what());
    }
  }

  // The triggers' names, in their order of action.
  std::string names() const {
    std::string text;
    for (const auto& trigger : m_triggers) text += (text.empty() ? "" : ", ") + trigger.name;
    return text;
  }
  // Microseconds from the first drop to the last create.
  std::int64_t off_for() const { return m_off_for; }

private:
  struct Trigger {
    std::string name, sql_mode, statement, charset, collation;
  };

  // Creates the dropped triggers `which` (every dropped one when empty) on `connection` in their
  // order, each in its own sql_mode and character set, then puts the session's settings and default
  // database back. Returns those that failed, their errors in m_errors; `lost` tells whether the
  // session was lost.
  std::vector<std::size_t> create_again(contracts::database::IConnection& connection,
                                        const std::vector<std::size_t>& which, bool& lost) {
    std::vector<std::size_t> order = which;
    if (order.empty())
      for (std::size_t i = 0; i < m_dropped; ++i) order.push_back(i);
    m_errors.resize(m_triggers.size());
    lost = false;
    std::vector<std::size_t> failed;
    auto note = [&](std::size_t i, const Glib::Error& error) {
      failed.push_back(i);
      m_errors[i] = error.what();
      lost = lost || BulkInsert::is_connection_lost(std::make_exception_ptr(error));
    };
    std::string saved, use;
    try {
      auto session = connection.execute_as_model(
          "SELECT @@SESSION.sql_mode, @@SESSION.character_set_client, @@SESSION.collation_connection, DATABASE()");
      auto text = [&](std::size_t column) { return std::string(session->get_text_at(column, 0).value_or("")); };
      saved = "SET SESSION sql_mode = '" + connection.escape_string(text(0)) + "', character_set_client = '" +
              connection.escape_string(text(1)) + "', collation_connection = '" + connection.escape_string(text(2)) +
              "'";
      // The statement names its table without the schema.
      connection.execute_no_query("USE " + helpers::DatabaseHelper::quote_identifier(m_schema));
      if (auto current = session->get_text_at(3, 0); current && *current != m_schema)
        use = "USE " + helpers::DatabaseHelper::quote_identifier(std::string(*current));
    } catch (const Glib::Error& error) {
      for (std::size_t i : order) note(i, error);
      return failed;
    }
    for (std::size_t i : order) {
      const auto& trigger = m_triggers[i];
      try {
        std::string set = "SET SESSION sql_mode = '" + connection.escape_string(trigger.sql_mode) + "'";
        // Text of other characters stays in the session's character set, the one it was read in.
        if (ascii(trigger.statement) && !trigger.charset.empty() && !trigger.collation.empty())
          set += ", character_set_client = '" + connection.escape_string(trigger.charset) +
                 "', collation_connection = '" + connection.escape_string(trigger.collation) + "'";
        connection.execute_no_query(set);
        connection.execute_no_query(trigger.statement);
      } catch (const Glib::Error& error) {
        note(i, error);
      }
    }
    for (const std::string& statement : {saved, use}) {
      if (statement.empty()) continue;
      try {
        connection.execute_no_query(statement);
      } catch (const Glib::Error& error) {
        g_warning("could not put the session back: %s", error.what());
      }
    }
    return failed;
  }

  std::string qualified(const std::string& name) const {
    return helpers::DatabaseHelper::quote_identifier(m_schema) + "." + helpers::DatabaseHelper::quote_identifier(name);
  }
  static bool ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }

  contracts::database::IConnection& m_connection;
  std::string m_schema, m_table;
  std::vector<Trigger> m_triggers;
  std::vector<std::string> m_errors;  // per trigger, why it could not be created again
  std::size_t m_dropped = 0;
  bool m_locked = false;
  std::int64_t m_since = 0, m_off_for = 0;
};

}  // namespace

struct UserdataSynchronizer::Patch {
  std::string schema;
  std::string table;
  // The deletes, then the updates.
  std::vector<std::string> statements;
  // The rows to insert, after the statements.
  supports::data::extractors::RowGroup inserts;
  std::int64_t deleted = 0, updated = 0, inserted = 0;
  std::size_t left_out = 0;  // differing rows the user chose not to change
  // The keys (as read, before any FLOAT is turned back) of the rows written and of those left as
  // they are.
  std::set<RowKey> written, kept;
};

// What the comparison of one table pair kept: only the rows that differ.
struct UserdataSynchronizer::Compared {
  std::string source, target, schema;
  // Deletes (the target's values), updates and inserts (the source's), in the target's columns.
  Glib::RefPtr<TableModel> differences;
  // For each row of `differences`, its key as read, and for an update the target's row in
  // `target_rows`.
  std::vector<RowKey> keys;
  std::vector<guint> counterparts;
  // The differing rows as each side holds them.
  Glib::RefPtr<TableModel> source_rows, target_rows;
  std::size_t identical = 0;
};

// What a patch changed, counted by the rows the server says, and what stopped it.
struct UserdataSynchronizer::Written {
  std::int64_t deleted = 0, updated = 0, inserted = 0;
  std::string message;     // the server's
  std::string failure;     // the message and the failing statement
  bool atomic = false;     // written in one transaction
  bool committed = false;  // and that transaction committed
  bool cancelled = false;  // stopped by the user
};

// The rows of a written table that differ from the source's, by whose they are.
struct UserdataSynchronizer::ReadBack {
  std::size_t of_run = 0, of_others = 0;
  std::string run_query, others_query;  // finding them
};

UserdataSynchronizer::UserdataSynchronizer(std::shared_ptr<TransformOptions> options)
    : TransformEngine(std::move(options)) {}

UserdataSynchronizer::~UserdataSynchronizer() {
  if (m_source_copy) m_source_copy->close();
}

std::shared_ptr<UserdataSynchronizer> UserdataSynchronizer::create(std::shared_ptr<TransformOptions> options) {
  g_return_val_if_fail(options != nullptr, nullptr);
  return std::shared_ptr<UserdataSynchronizer>(new UserdataSynchronizer(std::move(options)));
}

UserdataSynchronizer::Connection UserdataSynchronizer::source_reader() {
  if (get_server_source() != get_server_target()) return get_server_source();
  if (!m_source_copy) {
    m_source_copy = get_server_source()->open_copy();
    if (!m_source_copy) throw sync_error("No second session could be opened to read the source beside the target.");
  }
  return m_source_copy;
}

void UserdataSynchronizer::tell_activity(const std::string& text) {
  const std::int64_t now = g_get_monotonic_time();
  if (now - m_told_at < 200000) return;
  m_told_at = now;
  report_activity(text);
}

namespace {

// The character set the session reads texts in; empty when it reads each column in its own.
std::string results_charset(contracts::database::IConnection& connection) {
  auto value = connection.execute_as_scalar("SELECT @@character_set_results");
  if (!value || value->get_is_null()) return {};
  std::string name = value->to_string();
  const bool plain =
      !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return g_ascii_isalnum(c) || c == '_'; });
  return plain && name != "binary" ? name : std::string();
}

std::string qualified_column(const std::string& schema, const std::string& table, const std::string& column) {
  return helpers::DatabaseHelper::quote_identifier(schema) + "." + helpers::DatabaseHelper::quote_identifier(table) +
         "." + helpers::DatabaseHelper::quote_identifier(column);
}

// Puts the FLOATs read exactly back into the table's FLOAT columns, and names the model's table.
Glib::RefPtr<TableModel> finish_model(Glib::RefPtr<TableModel> rows, const std::map<std::string, std::string>& rounded,
                                      const std::string& schema, const std::string& table, const std::string& entity,
                                      const MetaTable* meta, const std::vector<std::size_t>& key, bool whole_row) {
  if (!rounded.empty()) rows = ExactRead::restore(*rows, rounded, schema, table, meta);
  rows->set_schema(schema);
  rows->set_entity(entity);
  flag_key(*rows, key, whole_row);
  return rows;
}

// A detached copy of a row of `from`.
Glib::RefPtr<model::data::RowModel> row_copy(const TableModel& from, guint row) {
  std::vector<model::data::ValuePtr> values;
  for (std::size_t j = 0; j < from.get_columns().size(); ++j) {
    auto value = from.get_value_at(j, row);
    values.push_back(value ? value->clone() : model::data::ValueNull::create(from.get_columns()[j]->get_data_type()));
  }
  return model::data::RowModel::create_with_values(std::move(values));
}

}  // namespace

void UserdataSynchronizer::initialize() {
  if (!require_connections(G_STRFUNC)) return;
  auto source_schema = side_schema("SOURCE");
  auto target_schema = side_schema("TARGET");
  const std::string source_name = source_schema->get_name();
  const std::string target_name = target_schema->get_name();
  m_dataset_source = DataSetModel::create();
  m_dataset_source->set_name(source_name);
  m_dataset_target = DataSetModel::create();
  m_dataset_target->set_name(target_name);
  m_columns.clear();
  m_source_names.clear();
  m_target_triggers.clear();
  m_compared.clear();
  adapter_of(get_server_source()).fill_meta_object(*source_schema, true, false);
  adapter_of(get_server_target()).fill_meta_object(*target_schema, true, false);

  bool chosen = false;
  for (const auto& [name, value] : get_options())
    if (name.rfind("OPTION|TABLE|", 0) == 0) chosen = true;

  // Values are read as texts, so both sides read TIMESTAMP values in one time zone; each side reads
  // in one consistent snapshot.
  const auto source_side = source_reader();
  SessionSettings source_session(source_side, SessionSettings::Side::SOURCE);
  SessionSettings target_session(get_server_target(), SessionSettings::Side::SOURCE);
  ReadSnapshot source_snapshot(source_side);
  ReadSnapshot target_snapshot(get_server_target());
  const std::string source_charset = results_charset(*source_side);
  const std::string target_charset = results_charset(*get_server_target());

  for (const auto& source_table : source_schema->get_tables()) {
    const std::string& name = source_table->get_name();
    if (chosen && !has_option(key("OPTION", "TABLE", name))) continue;
    // A selection key may name another target table; rows then pair under the target's name.
    const std::string paired = option(key("OPTION", "TABLE", name));
    const std::string& target_name_of = paired.empty() ? name : paired;
    auto target_table = std::find_if(target_schema->get_tables().begin(), target_schema->get_tables().end(),
                                     [&](const auto& table) { return table->get_name() == target_name_of; });
    if (target_table == target_schema->get_tables().end()) continue;
    const Pairs keys = TableTrim::parse_fields(option(key("TABLE", name, "KEYS")));
    const Pairs pairs = compared_columns(*source_table, **target_table,
                                         TableTrim::parse_fields(option(key("TABLE", name, "FIELDS"))), keys);
    if (pairs.empty() || m_columns.count(target_name_of)) continue;
    TableRead read;
    for (const auto& [from, to] : pairs) {
      const bool source_rounded = is_rounded(*source_table, from), target_rounded = is_rounded(**target_table, to);
      read.target_columns += (read.target_columns.empty() ? "" : ", ") + ExactRead::item(to, target_rounded);
      // Source rows come under the target's names: rows and columns pair by those.
      read.source_columns += (read.source_columns.empty() ? "" : ", ") + ExactRead::item(from, source_rounded, to);
      if (source_rounded) read.source_rounded[to] = from;
      if (target_rounded) read.target_rounded[to] = to;
    }
    for (const auto& pair : keys) read.keys.push_back(pair.second);
    // The rows pair by the key mapping's columns, else by the target's primary key, else by all.
    std::vector<std::string> key_names = read.keys;
    if (key_names.empty()) {
      std::vector<std::pair<int, std::string>> primary;
      for (const auto& column : (*target_table)->get_columns())
        if (column->get_is_primary_key()) primary.emplace_back(column->get_primary_ordinal(), column->get_name());
      std::stable_sort(primary.begin(), primary.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [ordinal, column] : primary) key_names.push_back(column);
    }
    for (const auto& column : key_names)
      for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].second == column) read.key_positions.push_back(i);
    // A primary key not all compared (a column mapped away) cannot pair rows: all columns do.
    if (read.key_positions.size() != key_names.size() || read.key_positions.empty()) {
      read.key_positions.clear();
      for (std::size_t i = 0; i < pairs.size(); ++i) read.key_positions.push_back(i);
    }
    auto column_of = [](const MetaTable& table, const std::string& column) {
      for (const auto& each : table.get_columns())
        if (each->get_name() == column) return each;
      return std::shared_ptr<model::meta::MetaColumn>();
    };
    for (std::size_t i : read.key_positions) {
      const auto& [from, to] = pairs[i];
      auto source_column = column_of(*source_table, from);
      auto target_column = column_of(**target_table, to);
      const auto order =
          key_order(static_cast<model::data::DataType>(source_column ? source_column->get_data_type() : 0),
                    static_cast<model::data::DataType>(target_column ? target_column->get_data_type() : 0));
      read.key_orders.push_back(static_cast<int>(order));
      // A FLOAT is read as the DOUBLE it holds, and sorted so.
      auto expression = [](const std::string& column, bool rounded) {
        return rounded ? "(" + column + " + 0e0)" : column;
      };
      const std::string source_item =
          order_item(expression(qualified_column(source_name, name, from), read.source_rounded.count(to) > 0), order,
                     source_charset);
      const std::string target_item =
          order_item(expression(qualified_column(target_name, target_name_of, to), read.target_rounded.count(to) > 0),
                     order, target_charset);
      read.source_order += (read.source_order.empty() ? "" : ", ") + source_item;
      read.target_order += (read.target_order.empty() ? "" : ", ") + target_item;
    }
    m_columns[target_name_of] = read;
    m_source_names[target_name_of] = name;

    // Only the rows that differ are kept: the memory is what changed, not what the tables hold.
    Compared compared;
    compared.source = name;
    compared.target = target_name_of;
    compared.schema = target_name;
    OrderedRows source_rows(
        *source_side, source_side->statement()->show_content(source_name, source_name, name, read.source_columns, "",
                                                             read.source_order, 0, 0));
    OrderedRows target_rows(*get_server_target(), get_server_target()->statement()->show_content(
                                                      target_name, target_name, target_name_of, read.target_columns, "",
                                                      read.target_order, 0, 0));
    auto source_kept = source_rows.model();
    auto target_kept = target_rows.model();
    struct Found {
      int version;
      guint source, target;
      RowKey key;
    };
    std::vector<Found> found;
    const std::string reading = "comparing " + target_name_of + ": ";
    merge_rows(source_rows, target_rows, read.key_positions, read.key_orders, pairs.size(), nullptr,
               [&](int version, OrderedRows& source, OrderedRows& target) {
                 if (version == model::data::ROW_UNCHANGED) {
                   ++compared.identical;
                   // The first rows of each side are shown beside the differences.
                   if (source_kept->get_n_rows() < PREVIEW_ROWS) source.copy_to(*source_kept);
                   if (target_kept->get_n_rows() < PREVIEW_ROWS) target.copy_to(*target_kept);
                 } else {
                   Found entry{version, G_MAXUINT, G_MAXUINT, {}};
                   entry.key = (version == model::data::ROW_DELETED ? target : source).key(read.key_positions);
                   if (version != model::data::ROW_DELETED) {
                     entry.source = source_kept->get_n_rows();
                     source.copy_to(*source_kept);
                   }
                   if (version != model::data::ROW_INSERTED) {
                     entry.target = target_kept->get_n_rows();
                     target.copy_to(*target_kept);
                   }
                   found.push_back(std::move(entry));
                 }
                 if (((source.read() + target.read()) & 0xffff) == 0)
                   tell_activity(reading + std::to_string(source.read()) + " rows of the source, " +
                                 std::to_string(target.read()) + " of the target read");
               });
    const bool whole_row = read.key_positions.size() == pairs.size() && read.keys.empty() &&
                           std::none_of((*target_table)->get_columns().begin(), (*target_table)->get_columns().end(),
                                        [](const auto& column) { return column->get_is_primary_key(); });
    const MetaTable* target_meta = target_table->get();
    compared.source_rows = finish_model(source_kept, read.source_rounded, source_name, name, target_name_of,
                                        source_table.get(), read.key_positions, whole_row);
    compared.target_rows = finish_model(target_kept, read.target_rounded, target_name, target_name_of, target_name_of,
                                        target_meta, read.key_positions, whole_row);
    if (!found.empty()) {
      std::vector<model::data::ColumnPtr> columns;
      for (const auto& column : compared.target_rows->get_columns()) columns.push_back(column->clone());
      compared.differences = TableModel::create_with_columns(std::move(columns));
      compared.differences->set_schema(target_name);
      compared.differences->set_entity(target_name_of);
      for (int version : {model::data::ROW_DELETED, model::data::ROW_UPDATED, model::data::ROW_INSERTED})
        for (const auto& entry : found) {
          if (entry.version != version) continue;
          auto row = version == model::data::ROW_DELETED ? row_copy(*compared.target_rows, entry.target)
                                                         : row_copy(*compared.source_rows, entry.source);
          // Appending marks a row as new: its version is set after.
          compared.differences->append(row);
          row->set_version(version);
          compared.keys.push_back(entry.key);
          compared.counterparts.push_back(version == model::data::ROW_UPDATED ? entry.target : G_MAXUINT);
        }
    }
    m_dataset_source->get_tables().push_back(compared.source_rows);
    m_dataset_target->get_tables().push_back(compared.target_rows);
    m_compared.push_back(std::move(compared));
  }
  report_activity("");

  // A trigger of the target may rewrite what the patch writes.
  if (!m_columns.empty()) {
    auto triggers = get_server_target()->execute_as_model(
        "SELECT EVENT_OBJECT_TABLE, TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = '" +
        get_server_target()->escape_string(target_name) + "' ORDER BY EVENT_OBJECT_TABLE, TRIGGER_NAME");
    for (guint row = 0; row < triggers->get_n_rows(); ++row) {
      const std::string table(triggers->get_text_at(0, row).value_or(""));
      if (!m_columns.count(table)) continue;
      if (m_target_triggers.empty() || m_target_triggers.back().first != table)
        m_target_triggers.push_back({table, {}});
      m_target_triggers.back().second.emplace_back(triggers->get_text_at(1, row).value_or(""));
    }
  }
}

UserdataSynchronizer::ReadBack UserdataSynchronizer::read_back(const Patch& patch) {
  ReadBack back;
  const auto compared = std::find_if(m_compared.begin(), m_compared.end(),
                                     [&](const Compared& each) { return each.target == patch.table; });
  const auto read = m_columns.find(patch.table);
  if (compared == m_compared.end() || read == m_columns.end()) return back;
  // Both sides again as streams: what the run wrote, and what others wrote since the comparison.
  const auto source_side = source_reader();
  const std::string source_schema = side_schema("SOURCE")->get_name();
  OrderedRows source_rows(*source_side, source_side->statement()->show_content(
                                            source_schema, source_schema, compared->source, read->second.source_columns,
                                            "", read->second.source_order, 0, 0));
  OrderedRows target_rows(*get_server_target(), get_server_target()->statement()->show_content(
                                                    patch.schema, patch.schema, patch.table,
                                                    read->second.target_columns, "", read->second.target_order, 0, 0));
  std::vector<RowKey> of_run, of_others;
  const auto& key = read->second.key_positions;
  const std::string reading = "reading back " + patch.table + ": ";
  merge_rows(
      source_rows, target_rows, key, read->second.key_orders, compared->target_rows->get_columns().size(),
      [this] { return is_cancelled(); },
      [&](int version, OrderedRows& source, OrderedRows& target) {
        if (version != model::data::ROW_UNCHANGED) {
          RowKey row_key = (version == model::data::ROW_DELETED ? target : source).key(key);
          // Rows left as they are on purpose are meant to differ.
          if (!patch.kept.count(row_key))
            (patch.written.count(row_key) ? of_run : of_others).push_back(std::move(row_key));
        }
        if (((source.read() + target.read()) & 0xffff) == 0)
          tell_activity(reading + std::to_string(target.read()) + " rows read");
      });
  const auto script_builder = builder_of(get_server_target()).for_script();
  back.of_run = of_run.size();
  back.of_others = of_others.size();
  if (!of_run.empty()) back.run_query = finding_query(*script_builder, *compared->target_rows, key, of_run);
  if (!of_others.empty()) back.others_query = finding_query(*script_builder, *compared->target_rows, key, of_others);
  return back;
}

SyncPreview UserdataSynchronizer::preview() {
  if (!m_dataset_source || !m_dataset_target) return {};
  auto differences = DataSetModel::create();
  differences->set_name(m_dataset_target->get_name());
  for (const auto& compared : m_compared)
    if (compared.differences) differences->get_tables().push_back(compared.differences);
  return differences;
}

int UserdataSynchronizer::switched_off() const {
  int off = 0;
  for (const auto& [word, version] :
       {std::pair{"DELETE", model::data::ROW_DELETED}, std::pair{"INSERT", model::data::ROW_INSERTED},
        std::pair{"UPDATE", model::data::ROW_UPDATED}})
    if (has_option(std::string("OPTION|RESULT|") + word) && !option_flag(std::string("OPTION|RESULT|") + word))
      off |= version;
  return off;
}

std::vector<UserdataSynchronizer::TableSummary> UserdataSynchronizer::summaries() const {
  std::vector<TableSummary> result;
  if (!m_dataset_source || !m_dataset_target) return result;
  // A kind of change switched off in the options is never run, so it is not pending either.
  const int off = switched_off();
  for (const auto& compared : m_compared) {
    TableSummary summary;
    summary.source = compared.source;
    summary.target = compared.target;
    summary.differences = compared.differences;
    summary.source_rows = compared.source_rows;
    summary.target_rows = compared.target_rows;
    std::size_t inserts = 0, updates = 0, deletes = 0;
    if (compared.differences)
      for (guint row = 0; row < compared.differences->get_n_rows(); ++row)
        switch (compared.differences->get_row(row)->get_version()) {
          case model::data::ROW_DELETED: ++deletes; break;
          case model::data::ROW_UPDATED: ++updates; break;
          case model::data::ROW_INSERTED: ++inserts; break;
          default: break;
        }
    summary.identical = compared.identical;
    summary.deletes = off & model::data::ROW_DELETED ? 0 : deletes;
    summary.updates = off & model::data::ROW_UPDATED ? 0 : updates;
    summary.inserts = off & model::data::ROW_INSERTED ? 0 : inserts;
    summary.switched_off = deletes + updates + inserts - summary.deletes - summary.updates - summary.inserts;
    result.push_back(std::move(summary));
  }
  return result;
}

std::vector<UserdataSynchronizer::Patch> UserdataSynchronizer::build_patches() const {
  std::vector<Patch> patches;
  if (!m_dataset_source || !m_dataset_target) return patches;
  // The script is shown to be run later too; the run takes NO_BACKSLASH_ESCAPES out of the mode.
  const auto script_builder = builder_of(get_server_target()).for_script();
  auto& builder = *script_builder;
  using contracts::database::SqlAction;
  const int off = switched_off();
  for (const auto& compared : m_compared) {
    const auto& model = compared.differences;
    if (!model || m_excluded.count(compared.target)) continue;
    const auto left_out = m_left_out.find(compared.target);
    const int skipped = off | (left_out == m_left_out.end() ? 0 : left_out->second);
    Patch patch;
    patch.schema = model->get_schema();
    patch.table = model->get_entity();
    const auto& columns = model->get_columns();
    std::string head = "INSERT INTO " + helpers::DatabaseHelper::quote_identifier(patch.schema) + "." +
                       helpers::DatabaseHelper::quote_identifier(patch.table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
      head += (i ? ", " : "") + helpers::DatabaseHelper::quote_identifier(columns[i]->get_name());
    head += ") VALUES ";
    patch.inserts.head = head;
    patch.inserts.tail = "";
    for (guint position = 0; position < model->get_n_rows(); ++position) {
      auto row = model->get_row(position);
      const RowKey& key = compared.keys[position];
      if (row->get_version() & skipped) {
        ++patch.left_out;
        patch.kept.insert(key);
        continue;
      }
      switch (row->get_version()) {
        case model::data::ROW_DELETED:
        case model::data::ROW_UPDATED: {
          const bool deleted = row->get_version() == model::data::ROW_DELETED;
          const guint counterpart = compared.counterparts[position];
          std::string sql;
          if (deleted) sql = builder.build_with_row(*model, *row, SqlAction::DELETE);
          // An update sets only what differs from the target's row: a column written again with its
          // own value may still change (a FLOAT through its rounded text, a default's ON UPDATE).
          else if (counterpart != G_MAXUINT)
            sql = builder.build_with_rows(*model, *compared.target_rows->get_row(counterpart), *row);
          else sql = builder.build_with_row(*model, *row, SqlAction::UPDATE);
          if (sql.empty()) continue;
          patch.statements.push_back(std::move(sql));
          patch.written.insert(key);
          ++(deleted ? patch.deleted : patch.updated);
          break;
        }
        case model::data::ROW_INSERTED: {
          std::string values = "(";
          for (std::size_t i = 0; i < columns.size(); ++i)
            values += (i ? ", " : "") + RowCopy::literal(builder, columns[i]->get_data_type(), row->get_text_at(i));
          values += ")";
          patch.inserts.rows.push_back(std::move(values));
          patch.written.insert(key);
          ++patch.inserted;
          break;
        }
        default: break;
      }
    }
    if (!patch.statements.empty() || !patch.inserts.rows.empty()) patches.push_back(std::move(patch));
  }
  return patches;
}

std::vector<std::string> UserdataSynchronizer::generate() {
  std::vector<std::string> script;
  for (auto& patch : build_patches()) {
    for (auto& sql : patch.statements) script.push_back(std::move(sql));
    std::string insert;
    for (const auto& values : patch.inserts.rows) {
      if (!insert.empty() && insert.size() + values.size() + 2 > INSERT_BYTES)
        script.push_back(std::exchange(insert, std::string()));
      insert += insert.empty() ? patch.inserts.head + values : ", " + values;
    }
    if (!insert.empty()) script.push_back(std::move(insert));
  }
  return script;
}

void UserdataSynchronizer::handle() {
  if (!check_connections(G_STRFUNC)) return;
  begin_run(false);
  m_told_at = 0;
  // A table that fails ends the run unless the user asked to go on; a profile without the switch
  // keeps that.
  const bool keep_going = continue_on_error();
  const bool triggers_off = option_flag("OPTION|RESULT|DISABLE_TRIGGERS");
  if (!m_dataset_source || !m_dataset_target) {
    // Nothing compared is nothing done: the run must not read as a success.
    report(false, "Nothing was read to compare.");
    report_finished("Process is broken: Nothing was read to compare.");
    return;
  }
  if (m_compared.empty()) {
    report(false, "No table pair was compared: no table of the source has a table to pair with in the target.");
    report_finished("Process is broken: No table pair was compared.");
    return;
  }
  std::set<std::string> triggered;
  for (const auto& [table, triggers] : m_target_triggers) {
    std::string names;
    for (const auto& trigger : triggers) names += (names.empty() ? "" : ", ") + trigger;
    triggered.insert(table);
    report_line("target table " + table + " has triggers (" + names +
                (triggers_off ? "): they are off while its rows are written"
                              : "): they may change the rows written, which are read back and compared"));
  }

  // What became of each compared pair, told at the end in the comparison's order.
  enum class Outcome { NOT_ATTEMPTED, NOTHING, LEFT_OUT, WRITTEN, WARNED, FAILED, STOPPED };
  struct Told {
    std::string pair;
    Outcome outcome = Outcome::NOT_ATTEMPTED;
    Written written;
    std::size_t warnings = 0, changes = 0;
  };
  std::vector<Told> told;
  std::map<std::string, std::size_t> told_at;
  auto counted = [](const Written& written) {
    return std::to_string(written.inserted) + " inserted, " + std::to_string(written.updated) + " updated, " +
           std::to_string(written.deleted) + " deleted";
  };
  // Where a table that did not end as written stands.
  auto standing = [&](const Told& entry) {
    const Written& written = entry.written;
    if (written.atomic && !written.committed) return std::string("left as it was");
    if (written.committed) return "after " + counted(written);
    if (!written.inserted && !written.updated && !written.deleted) return std::string("left as it was");
    return "partly written, " + counted(written) + " of " + std::to_string(entry.changes) + " changes";
  };
  for (const auto& compared : m_compared) {
    const std::string& table = compared.target;
    Told entry;
    entry.pair = compared.source == table ? table : compared.source + " -> " + table;
    if (m_excluded.count(table)) entry.outcome = Outcome::LEFT_OUT;
    told_at[table] = told.size();
    told.push_back(std::move(entry));
  }

  std::string broken;
  bool stopped = false;
  std::size_t steps = 0, failed = 0, warned = 0;
  std::size_t statement_bytes = 0;
  try {
    SessionSettings target_session(get_server_target(), SessionSettings::Side::TARGET);
    // The source is read again to compare what was written.
    const auto source_side = source_reader();
    SessionSettings source_session(source_side, SessionSettings::Side::SOURCE);
    const auto patches = build_patches();
    steps = patches.size();
    announce_steps(steps);
    std::set<std::string> patched;
    for (const auto& patch : patches) patched.insert(patch.table);
    for (const auto& [table, at] : told_at)
      if (told[at].outcome == Outcome::NOT_ATTEMPTED && !patched.count(table)) told[at].outcome = Outcome::NOTHING;
    for (const auto& patch : patches) {
      auto& entry = told[told_at[patch.table]];
      entry.changes = patch.statements.size() + patch.inserts.rows.size();
      const std::string where = patch.schema + "." + patch.table;
      std::string failure;
      std::unique_ptr<TriggersOff> off;
      if (is_cancelled()) {
        stopped = true;
        break;
      }
      if (triggers_off && triggered.count(patch.table)) {
        try {
          off = std::make_unique<TriggersOff>(*get_server_target(), patch.schema, patch.table);
        } catch (const Glib::Error& error) {
          failure = std::string("The triggers could not be turned off: ") + error.what();
        }
      }
      if (failure.empty()) {
        try {
          entry.written = write_patch(patch, statement_bytes);
        } catch (const std::exception& error) {  // Glib::Error too
          entry.written.message = entry.written.failure = error.what();
        }
        failure = entry.written.failure;
      }
      if (off) {
        std::string lost;
        for (const auto& line : off->restore()) lost += "\n" + line;
        const std::string names = off->names();
        if (lost.empty()) {
          report_line("triggers of target table " + where + " were off for " + seconds(off->off_for()) + ": " + names);
        } else {
          // The table's step fails for it below.
          report_line("triggers of target table " + where + " were off for " + seconds(off->off_for()) + ": " + names +
                      "; these are missing now and must be created again by hand:" + lost);
          if (failure.empty()) failure = "Triggers could not be created again.";
        }
      }
      if (failure.empty() && !is_cancelled()) {
        // What was written may not be what is stored, and others may have written since the
        // comparison. Read while the table is still held, so that only this run's rows are compared.
        try {
          const ReadBack back = read_back(patch);
          if (back.of_run) {
            report_warning("target table " + where + ": " + row_count(back.of_run) +
                           " this run wrote read back otherwise (a trigger of the table or another session changed " +
                           "them): " + back.run_query);
            ++entry.warnings;
          }
          if (back.of_others) {
            report_warning("target table " + where + ": " + row_count(back.of_others) +
                           " that others wrote since the comparison " + (back.of_others == 1 ? "differs" : "differ") +
                           " from the source: " + back.others_query);
            ++entry.warnings;
          }
        } catch (const Glib::Error& error) {
          report_warning("target table " + where + " was written but could not be read back: " + error.what());
          ++entry.warnings;
        }
      }
      if (off) off->release();
      report_activity("");
      const std::string counts = counted(entry.written);
      if (failure.empty()) {
        entry.outcome = entry.warnings ? Outcome::WARNED : Outcome::WRITTEN;
        if (entry.warnings) ++warned;
        report(true,
               "synchronize data " + where + "......[done" + (entry.warnings ? ", with warnings] " : "] ") + counts);
        if (is_cancelled()) {
          stopped = true;
          break;
        }
        continue;
      }
      if (entry.written.cancelled) {
        // The user's stop is no failure of the table: its step stays not done.
        entry.outcome = Outcome::STOPPED;
        report_line("synchronize data " + where + "......[stopped] " + standing(entry));
        stopped = true;
        break;
      }
      entry.outcome = Outcome::FAILED;
      if (entry.written.message.empty()) entry.written.message = failure;
      ++failed;
      report(false, "synchronize data " + where + "......[failed] " + standing(entry) + "\n" + failure);
      if (!keep_going) {
        broken = failure;
        break;
      }
    }
  } catch (const std::exception& error) {  // Glib::Error too
    report(false, error.what());
    broken = error.what();
  }
  report_activity("");

  report_line("Table pairs:");
  for (const auto& entry : told) {
    const Written& written = entry.written;
    const std::string counts = counted(written);
    std::string line = entry.pair + ": ";
    switch (entry.outcome) {
      case Outcome::WRITTEN: line += "written, " + counts; break;
      case Outcome::WARNED:
        line += "written with warnings, " + counts + "; " + std::to_string(entry.warnings) + " to look at above";
        break;
      case Outcome::FAILED:
        line += "failed, " + standing(entry) + ": " + written.message.substr(0, written.message.find('\n'));
        break;
      case Outcome::STOPPED: line += "stopped, " + standing(entry); break;
      case Outcome::NOT_ATTEMPTED: line += "not attempted"; break;
      case Outcome::NOTHING: line += "nothing to write"; break;
      case Outcome::LEFT_OUT: line += "left out"; break;
    }
    report_line(line);
  }
  if (!broken.empty()) report_finished("Process is broken: " + broken);
  else if (stopped) report_finished("Synchronize data......[stopped by the user]");
  else if (failed)
    report_finished("Synchronize data......[" + std::to_string(failed) + " of " + std::to_string(steps) +
                    " tables failed]");
  else report_finished(warned ? "Synchronize data......[done, with warnings]" : "Synchronize data......[done]");
}

UserdataSynchronizer::Written UserdataSynchronizer::write_patch(const Patch& patch, std::size_t& statement_bytes) {
  auto& target = *get_server_target();
  Written written;
  auto stop = [&](const std::string& message, const std::string& statement) {
    written.message = message;
    written.failure = statement.empty() ? message : message + "\n" + statement;
  };
  // In one transaction where the engine has them, so that a table that fails is left as it was. The
  // session's autocommit is put back after; under LOCK TABLES a START TRANSACTION would let go of
  // the table, turning autocommit off does not.
  written.atomic = BulkInsert::is_atomic(target, patch.schema, patch.table);
  std::string autocommit;
  if (written.atomic) {
    auto value = target.execute_as_scalar("SELECT @@autocommit");
    autocommit = value && !value->get_is_null() && value->to_string() == "0" ? "0" : "1";
    target.execute_no_query("SET autocommit = 0");
  }
  auto end = [&] {
    if (!written.atomic) return;
    try {
      target.execute_no_query(written.failure.empty() ? "COMMIT" : "ROLLBACK");
      written.committed = written.failure.empty();
    } catch (const Glib::Error& error) {
      // A session lost before its commit has its transaction rolled back by the server.
      if (written.failure.empty()) stop(std::string("The changes could not be committed: ") + error.what(), "");
    }
    try {
      target.execute_no_query("SET autocommit = " + autocommit);
    } catch (const Glib::Error& error) {
      g_warning("could not put autocommit back: %s", error.what());
    }
  };
  const std::string where = "synchronize data " + patch.schema + "." + patch.table + ": ";
  const std::size_t changes = patch.statements.size() + patch.inserts.rows.size();
  auto progress = [&](std::size_t done) {
    tell_activity(where + std::to_string(done) + " of " + std::to_string(changes) + " rows written");
  };
  for (std::size_t i = 0; i < patch.statements.size(); ++i) {
    if (is_cancelled()) {
      written.cancelled = true;
      stop("Cancelled.", "");
      end();
      return written;
    }
    try {
      // A row gone or changed since the comparison changes none; reading back tells what became of it.
      const std::int64_t affected = target.execute_no_query(patch.statements[i]);
      (static_cast<std::int64_t>(i) < patch.deleted ? written.deleted : written.updated) += affected;
    } catch (const Glib::Error& error) {
      stop(error.what(), patch.statements[i]);
      end();
      return written;
    }
    if ((i & 0xff) == 0) progress(i);
  }
  if (!patch.inserts.rows.empty()) {
    if (is_cancelled()) {
      written.cancelled = true;
      stop("Cancelled.", "");
      end();
      return written;
    }
    progress(patch.statements.size());
    if (!statement_bytes) statement_bytes = BulkInsert::statement_bytes_of(target);
    // Rows share a statement only where a failed one leaves none of them behind; a failed statement
    // is sent again row by row, so the row that fails is the one named.
    BulkInsert bulk([&target](const std::string& sql) { return target.execute_no_query(sql); }, statement_bytes,
                    written.atomic, 1);
    const auto outcomes = bulk.run(patch.inserts, true);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      if (!outcomes[i].ran) continue;
      if (!outcomes[i].error) {
        ++written.inserted;
        continue;
      }
      if (!written.failure.empty()) continue;
      try {
        std::rethrow_exception(outcomes[i].error);
      } catch (const std::exception& error) {  // Glib::Error too
        stop(error.what(), patch.inserts.statement(i));
      }
    }
  }
  end();
  return written;
}

}  // namespace orvandel::vossa::transform
