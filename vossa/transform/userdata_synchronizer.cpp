#include "vossa/transform/userdata_synchronizer.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/transform/patcher.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/contracts/database/sql_action.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/exact_read.hpp"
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

// The rows of a table as compared: the columns under the target's names (a FLOAT named in `rounded`
// read exactly, as `meta` has it), and, with a key mapping, its columns flagged as the key by which
// rows pair and are found.
Glib::RefPtr<TableModel> read_rows(contracts::database::IConnection& connection, const std::string& schema,
                                   const std::string& table, const std::string& columns, const std::string& entity,
                                   const std::vector<std::string>& keys,
                                   const std::map<std::string, std::string>& rounded, const MetaTable* meta) {
  auto rows =
      connection.execute_as_model(connection.statement()->show_content(schema, schema, table, columns, "", "", 0, 0));
  if (!rounded.empty()) rows = ExactRead::restore(*rows, rounded, schema, table, meta);
  rows->set_schema(schema);
  rows->set_entity(entity);
  if (!keys.empty())
    for (auto& column : rows->get_columns()) {
      const bool key = std::find(keys.begin(), keys.end(), column->get_name()) != keys.end();
      column->set_flags((column->get_flags() & ~unsigned(model::data::COLUMN_PRIMARY_KEY)) |
                        (key ? unsigned(model::data::COLUMN_PRIMARY_KEY) : 0u));
    }
  return rows;
}

using RowKey = std::vector<std::optional<std::string>>;

// The columns by which the comparison pairs rows: the key's, or all of them when there is none.
std::vector<std::size_t> pairing_columns(const TableModel& model) {
  std::vector<std::size_t> key;
  const auto& columns = model.get_columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->has_flag(model::data::COLUMN_PRIMARY_KEY)) key.push_back(i);
  if (key.empty())
    for (std::size_t i = 0; i < columns.size(); ++i) key.push_back(i);
  return key;
}

RowKey key_of(const model::data::RowModel& row, const std::vector<std::size_t>& columns) {
  RowKey key;
  for (std::size_t i : columns) {
    auto text = row.get_text_at(i);
    key.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
  }
  return key;
}

// A query on the target table that finds the rows of `keys` (the first FOUND_KEYS of them).
constexpr std::size_t FOUND_KEYS = 50;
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
  const std::size_t shown = std::min(keys.size(), FOUND_KEYS);
  auto name = [&](std::size_t k) { return helpers::DatabaseHelper::quote_identifier(all[columns[k]]->get_name()); };
  auto value = [&](const RowKey& key, std::size_t k) {
    return RowCopy::literal(
        builder, type(k), key[k] ? std::optional<std::string_view>(*key[k]) : std::optional<std::string_view>(), true);
  };
  bool nulls = false;
  for (std::size_t i = 0; i < shown; ++i)
    for (std::size_t k : used) nulls = nulls || !keys[i][k];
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
               joined([&](std::size_t k) { return name(k) + " <=> " + value(keys[i], k); }, " AND ") + ")";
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
  std::string query = "SELECT * FROM " + helpers::DatabaseHelper::quote_identifier(model.get_schema()) + "." +
                      helpers::DatabaseHelper::quote_identifier(model.get_entity()) + " WHERE " + where + ";";
  if (shown < keys.size()) query += " (the first " + std::to_string(shown) + " of " + std::to_string(keys.size()) + ")";
  return query;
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
  // The columns that pair rows, and the keys of the rows written and of those left as they are.
  std::vector<std::size_t> key_columns;
  std::set<RowKey> written, kept;
};

// What a patch changed, counted by the rows the server says, and what stopped it.
struct UserdataSynchronizer::Written {
  std::int64_t deleted = 0, updated = 0, inserted = 0;
  std::string message;  // the server's
  std::string failure;  // the message and the failing statement
};

// The rows of a written table that differ from the source's, by whose they are.
struct UserdataSynchronizer::ReadBack {
  std::size_t of_run = 0, of_others = 0;
  std::string run_query, others_query;  // finding them
};

UserdataSynchronizer::UserdataSynchronizer(std::shared_ptr<TransformOptions> options)
    : TransformEngine(std::move(options)), m_patcher(model::transform::Patcher::create()) {}

UserdataSynchronizer::~UserdataSynchronizer() = default;

std::shared_ptr<UserdataSynchronizer> UserdataSynchronizer::create(std::shared_ptr<TransformOptions> options) {
  g_return_val_if_fail(options != nullptr, nullptr);
  return std::shared_ptr<UserdataSynchronizer>(new UserdataSynchronizer(std::move(options)));
}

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
  adapter_of(get_server_source()).fill_meta_object(*source_schema, true, false);
  adapter_of(get_server_target()).fill_meta_object(*target_schema, true, false);

  bool chosen = false;
  for (const auto& [name, value] : get_options())
    if (name.rfind("OPTION|TABLE|", 0) == 0) chosen = true;

  // Values are read as texts, so both sides read TIMESTAMP values in one time zone.
  SessionSettings source_session(get_server_source(), SessionSettings::Side::SOURCE);
  std::unique_ptr<SessionSettings> target_session;
  std::unique_ptr<ReadSnapshot> target_snapshot;
  if (get_server_target() != get_server_source())
    target_session = std::make_unique<SessionSettings>(get_server_target(), SessionSettings::Side::SOURCE);
  ReadSnapshot source_snapshot(get_server_source());
  if (get_server_target() != get_server_source()) target_snapshot = std::make_unique<ReadSnapshot>(get_server_target());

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
    m_columns[target_name_of] = read;
    m_source_names[target_name_of] = name;
    m_dataset_source->get_tables().push_back(read_rows(*get_server_source(), source_name, name, read.source_columns,
                                                       target_name_of, read.keys, read.source_rounded,
                                                       source_table.get()));
    m_dataset_target->get_tables().push_back(read_rows(*get_server_target(), target_name, target_name_of,
                                                       read.target_columns, target_name_of, read.keys,
                                                       read.target_rounded, target_table->get()));
  }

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
  auto source = m_dataset_source->find_table(patch.table);
  auto target = m_dataset_target->find_table(patch.table);
  if (!source || !target) return back;
  const auto& read = m_columns[patch.table];
  const auto& tables = side_schema("TARGET")->get_tables();
  auto meta =
      std::find_if(tables.begin(), tables.end(), [&](const auto& each) { return each->get_name() == patch.table; });
  auto rows = read_rows(*get_server_target(), patch.schema, patch.table, read.target_columns, patch.table, read.keys,
                        read.target_rounded, meta == tables.end() ? nullptr : meta->get());
  auto source_set = DataSetModel::create();
  source_set->get_tables().push_back(source);
  auto target_set = DataSetModel::create();
  target_set->get_tables().push_back(rows);
  std::shared_ptr<DataSetModel> differences;
  if (m_patcher->diff_data_set(*source_set, *target_set, differences) == model::meta::IDENTICAL || !differences)
    return back;
  std::vector<RowKey> of_run, of_others;
  for (const auto& model : differences->get_tables())
    for (guint position = 0; position < model->get_n_rows(); ++position) {
      RowKey key = key_of(*model->get_row(position), patch.key_columns);
      // Rows left as they are on purpose are meant to differ.
      if (patch.kept.count(key)) continue;
      (patch.written.count(key) ? of_run : of_others).push_back(std::move(key));
    }
  const auto script_builder = builder_of(get_server_target()).for_script();
  back.of_run = of_run.size();
  back.of_others = of_others.size();
  if (!of_run.empty()) back.run_query = finding_query(*script_builder, *target, patch.key_columns, of_run);
  if (!of_others.empty()) back.others_query = finding_query(*script_builder, *target, patch.key_columns, of_others);
  return back;
}

SyncPreview UserdataSynchronizer::preview() {
  if (!m_dataset_source || !m_dataset_target) return {};
  std::shared_ptr<DataSetModel> differences;
  m_patcher->diff_data_set(*m_dataset_source, *m_dataset_target, differences);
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
  std::shared_ptr<DataSetModel> differences;
  m_patcher->diff_data_set(*m_dataset_source, *m_dataset_target, differences);
  const auto& sources = m_dataset_source->get_tables();
  const auto& targets = m_dataset_target->get_tables();
  // A kind of change switched off in the options is never run, so it is not pending either.
  const int off = switched_off();
  for (std::size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
    TableSummary summary;
    summary.target = targets[i]->get_entity();
    auto named = m_source_names.find(summary.target);
    summary.source = named == m_source_names.end() ? summary.target : named->second;
    summary.source_rows = sources[i];
    summary.target_rows = targets[i];
    if (differences)
      for (const auto& model : differences->get_tables())
        if (model->get_entity() == summary.target) summary.differences = model;
    std::size_t deletes = 0, updates = 0, inserts = 0;
    if (summary.differences)
      for (guint position = 0; position < summary.differences->get_n_rows(); ++position)
        switch (summary.differences->get_row(position)->get_version()) {
          case model::data::ROW_DELETED: ++deletes; break;
          case model::data::ROW_UPDATED: ++updates; break;
          case model::data::ROW_INSERTED: ++inserts; break;
          default: break;
        }
    // Every target row is deleted, updated or left as it is.
    const std::size_t rows = targets[i]->get_n_rows();
    summary.identical = rows - std::min(rows, deletes + updates);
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
  std::shared_ptr<DataSetModel> differences;
  if (m_patcher->diff_data_set(*m_dataset_source, *m_dataset_target, differences) == model::meta::IDENTICAL)
    return patches;
  // The script is shown to be run later too; the run takes NO_BACKSLASH_ESCAPES out of the mode.
  const auto script_builder = builder_of(get_server_target()).for_script();
  auto& builder = *script_builder;
  using contracts::database::SqlAction;
  const int off = switched_off();
  for (const auto& model : differences->get_tables()) {
    if (m_excluded.count(model->get_entity())) continue;
    const auto left_out = m_left_out.find(model->get_entity());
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
    patch.key_columns = pairing_columns(*model);
    // An update sets only what differs from the target's row: a column written again with its own
    // value may still change (a FLOAT through its rounded text, a default's ON UPDATE).
    const auto target = m_dataset_target->find_table(patch.table);
    std::map<RowKey, std::vector<guint>> target_rows;
    if (target)
      for (guint position = 0; position < target->get_n_rows(); ++position)
        target_rows[key_of(*target->get_row(position), patch.key_columns)].push_back(position);
    for (guint position = 0; position < model->get_n_rows(); ++position) {
      auto row = model->get_row(position);
      RowKey key = key_of(*row, patch.key_columns);
      if (row->get_version() & skipped) {
        ++patch.left_out;
        patch.kept.insert(std::move(key));
        continue;
      }
      switch (row->get_version()) {
        case model::data::ROW_DELETED:
        case model::data::ROW_UPDATED: {
          const bool deleted = row->get_version() == model::data::ROW_DELETED;
          const auto found = target_rows.find(key);
          std::string sql;
          if (deleted) sql = builder.build_with_row(*model, *row, SqlAction::DELETE);
          else if (found != target_rows.end() && found->second.size() == 1)
            sql = builder.build_with_rows(*model, *target->get_row(found->second.front()), *row);
          // A key that more than one target row holds leaves the row it pairs with unknown.
          else sql = builder.build_with_row(*model, *row, SqlAction::UPDATE);
          if (sql.empty()) continue;
          patch.statements.push_back(std::move(sql));
          patch.written.insert(std::move(key));
          ++(deleted ? patch.deleted : patch.updated);
          break;
        }
        case model::data::ROW_INSERTED: {
          std::string values = "(";
          for (std::size_t i = 0; i < columns.size(); ++i)
            values += (i ? ", " : "") + RowCopy::literal(builder, columns[i]->get_data_type(), row->get_text_at(i));
          values += ")";
          patch.inserts.rows.push_back(std::move(values));
          patch.written.insert(std::move(key));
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
  // A table that fails ends the run only when the user asked so.
  const bool keep_going = !has_option("OPTION|RESULT|CONTINUE") || continue_on_error();
  const bool triggers_off = option_flag("OPTION|RESULT|DISABLE_TRIGGERS");
  if (!m_dataset_source || !m_dataset_target) {
    // Nothing compared is nothing done: the run must not read as a success.
    report(false, "Nothing was read to compare.");
    report_finished("Process is broken: Nothing was read to compare.");
    return;
  }
  if (m_dataset_target->get_tables().empty()) {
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
  enum class Outcome { NOT_ATTEMPTED, NOTHING, LEFT_OUT, WRITTEN, WARNED, FAILED };
  struct Told {
    std::string pair;
    Outcome outcome = Outcome::NOT_ATTEMPTED;
    Written written;
    std::size_t warnings = 0;
  };
  std::vector<Told> told;
  std::map<std::string, std::size_t> told_at;
  auto counted = [](const Written& written) {
    return std::to_string(written.inserted) + " inserted, " + std::to_string(written.updated) + " updated, " +
           std::to_string(written.deleted) + " deleted";
  };
  for (const auto& model : m_dataset_target->get_tables()) {
    const std::string& table = model->get_entity();
    const auto named = m_source_names.find(table);
    Told entry;
    entry.pair = named == m_source_names.end() || named->second == table ? table : named->second + " -> " + table;
    if (m_excluded.count(table)) entry.outcome = Outcome::LEFT_OUT;
    told_at[table] = told.size();
    told.push_back(std::move(entry));
  }

  std::string broken;
  std::size_t steps = 0, failed = 0, warned = 0;
  std::size_t statement_bytes = 0;
  try {
    SessionSettings target_session(get_server_target(), SessionSettings::Side::TARGET);
    const auto patches = build_patches();
    steps = patches.size();
    announce_steps(steps);
    std::set<std::string> patched;
    for (const auto& patch : patches) patched.insert(patch.table);
    for (const auto& [table, at] : told_at)
      if (told[at].outcome == Outcome::NOT_ATTEMPTED && !patched.count(table)) told[at].outcome = Outcome::NOTHING;
    for (const auto& patch : patches) {
      auto& entry = told[told_at[patch.table]];
      const std::string where = patch.schema + "." + patch.table;
      std::string failure;
      std::unique_ptr<TriggersOff> off;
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
      if (failure.empty()) {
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
      const std::string counts = counted(entry.written);
      if (failure.empty()) {
        entry.outcome = entry.warnings ? Outcome::WARNED : Outcome::WRITTEN;
        if (entry.warnings) ++warned;
        report(true,
               "synchronize data " + where + "......[done" + (entry.warnings ? ", with warnings] " : "] ") + counts);
        continue;
      }
      entry.outcome = Outcome::FAILED;
      if (entry.written.message.empty()) entry.written.message = failure;
      ++failed;
      report(false, "synchronize data " + where + "......[failed] after " + counts + "\n" + failure);
      if (!keep_going || failure == "Cancelled.") {
        broken = failure;
        break;
      }
    }
  } catch (const std::exception& error) {  // Glib::Error too
    report(false, error.what());
    broken = error.what();
  }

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
        line += "failed after " + counts + ": " + written.message.substr(0, written.message.find('\n'));
        break;
      case Outcome::NOT_ATTEMPTED: line += "not attempted"; break;
      case Outcome::NOTHING: line += "nothing to write"; break;
      case Outcome::LEFT_OUT: line += "left out"; break;
    }
    report_line(line);
  }
  if (!broken.empty()) report_finished("Process is broken: " + broken);
  else if (failed)
    report_finished("Synchronize data......[" + std::to_string(failed) + " of " + std::to_string(steps) +
                    " tables failed]");
  else report_finished(warned ? "Synchronize data......[done, with warnings]" : "Synchronize data......[done]");
}

UserdataSynchronizer::Written UserdataSynchronizer::write_patch(const Patch& patch, std::size_t& statement_bytes) {
  Written written;
  auto stop = [&](const std::string& message, const std::string& statement) {
    written.message = message;
    written.failure = statement.empty() ? message : message + "\n" + statement;
  };
  for (std::size_t i = 0; i < patch.statements.size(); ++i) {
    if (is_cancelled()) {
      stop("Cancelled.", "");
      return written;
    }
    try {
      // A row gone or changed since the comparison changes none; reading back tells what became of it.
      const std::int64_t affected = get_server_target()->execute_no_query(patch.statements[i]);
      (static_cast<std::int64_t>(i) < patch.deleted ? written.deleted : written.updated) += affected;
    } catch (const Glib::Error& error) {
      stop(error.what(), patch.statements[i]);
      return written;
    }
  }
  if (patch.inserts.rows.empty()) return written;
  if (is_cancelled()) {
    stop("Cancelled.", "");
    return written;
  }
  auto& target = *get_server_target();
  if (!statement_bytes) statement_bytes = BulkInsert::statement_bytes_of(target);
  // Rows share a statement only where a failed one leaves none of them behind; a failed statement is
  // sent again row by row, so the row that fails is the one named.
  BulkInsert bulk([&target](const std::string& sql) { return target.execute_no_query(sql); }, statement_bytes,
                  BulkInsert::is_atomic(target, patch.schema, patch.table), 1);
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
  return written;
}

}  // namespace orvandel::vossa::transform
