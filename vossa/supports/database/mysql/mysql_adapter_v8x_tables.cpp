// Tables: columns, indexes, triggers, foreign keys, checks and options, read for one table or for
// every table of a schema at once.
#include "vossa/supports/database/mysql/mysql_adapter_v8x.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <glib.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_check.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_index.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/foundation/thread_guard.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/mysql/catalogue_order.hpp"
#include "vossa/supports/database/mysql/catalogue_rows.hpp"
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

using namespace model::meta;
using builder_text::one_of;

namespace {

bool contains_ignoring_case(const std::string& text, const char* word) {
  return MySQLCatalogue::upper(text).find(MySQLCatalogue::upper(word)) != std::string::npos;
}

// A column type's words without its quoted values: an ENUM or SET member may read 'UNSIGNED'.
std::string type_words(std::string_view column_type) {
  std::string words;
  for (std::size_t i = 0; i < column_type.size(); ++i) {
    if (column_type[i] != '\'') {
      words += column_type[i];
      continue;
    }
    // To the closing quote; a doubled quote stays inside.
    for (++i; i < column_type.size(); ++i) {
      if (column_type[i] != '\'') continue;
      if (i + 1 < column_type.size() && column_type[i + 1] == '\'') {
        ++i;
        continue;
      }
      break;
    }
  }
  return words;
}

// The table a row belongs to, or null for a table not being filled.
MetaTable* table_of(std::map<std::string, MetaTable*>& tables, const std::string& name) {
  auto found = tables.find(name);
  return found == tables.end() ? nullptr : found->second;
}

// Result columns of the column query.
enum ColumnField {
  C_TABLE,
  C_NAME,
  C_ORDINAL,
  C_DEFAULT,
  C_NULLABLE,
  C_DATA_TYPE,
  C_CHAR_LENGTH,
  C_PRECISION,
  C_SCALE,
  C_TIME_PRECISION,
  C_CHARSET,
  C_COLLATION,
  C_COLUMN_TYPE,
  C_KEY,
  C_EXTRA,
  C_COMMENT,
  C_EXPRESSION,
  C_SRID,
};

// Result columns of the index query.
enum IndexField {
  I_TABLE,
  I_NAME,
  I_NON_UNIQUE,
  I_TYPE,
  I_SEQUENCE,
  I_COLUMN,
  I_SUB_PART,
  I_COLLATION,
  I_COMMENT,
  I_VISIBLE,
  I_EXPRESSION,
};

}  // namespace

std::string MySQLAdapterV8x::index_extras() const {
  // A MariaDB server names ignored indexes instead of visible ones, and has no functional key parts.
  auto conn = connection();
  if (MySQLCatalogue::is_mariadb(conn->get_version())) return "IF(IGNORED = 'YES', 'NO', 'YES'), NULL";
  return "IS_VISIBLE, EXPRESSION";
}

void MySQLAdapterV8x::fill_meta_table(MetaTable& table, bool detailed) {
  if (table.is_filled()) return;
  TableSet set{table.get_schema(), table.get_name(), {{table.get_name(), &table}}};
  fill_tables(set, detailed);
}

void MySQLAdapterV8x::fill_schema_table_check(MetaTable& table) {
  TableSet set{table.get_schema(), table.get_name(), {{table.get_name(), &table}}};
  fill_checks(set);
}

void MySQLAdapterV8x::fill_schema_table_options(MetaTable& table) {
  TableSet set{table.get_schema(), table.get_name(), {{table.get_name(), &table}}};
  fill_options(set);
}

// Queries read on copies of the connection, handed to the filling thread as they arrive.
struct MySQLAdapterV8x::ReadAhead {
  std::mutex lock;
  std::condition_variable arrived;
  std::map<std::string, Glib::RefPtr<model::data::TableModel>> rows;
  // The queries not read yet: their caller waits for them.
  std::set<std::string> waiting;
  std::vector<std::vector<std::string>> groups;
  std::size_t next = 0;
  bool stopped = false;
  std::vector<std::shared_ptr<contracts::database::IConnection>> copies;
  std::vector<std::thread> readers;

  void read(const std::shared_ptr<contracts::database::IConnection>& reader) {
    for (;;) {
      std::size_t group = 0;
      {
        std::lock_guard guard(lock);
        if (stopped || next == groups.size()) return;
        group = next++;
      }
      for (const auto& sql : groups[group]) {
        Glib::RefPtr<model::data::TableModel> found;
        try {
          found = reader->execute_as_model(sql);
        } catch (...) {
          // Read again by its caller, who gets the error.
        }
        {
          std::lock_guard guard(lock);
          if (found) rows.emplace(sql, found);
          waiting.erase(sql);
        }
        arrived.notify_all();
      }
    }
  }

  // The rows of the query once read ahead, or null when it is not read ahead (or failed).
  Glib::RefPtr<model::data::TableModel> take(const std::string& sql) {
    std::unique_lock guard(lock);
    arrived.wait(guard, [&] { return !waiting.count(sql); });
    auto found = rows.find(sql);
    if (found == rows.end()) return {};
    auto result = found->second;
    rows.erase(found);
    return result;
  }

  void stop() {
    {
      std::lock_guard guard(lock);
      stopped = true;
    }
    for (auto& thread : readers) thread.join();
    for (const auto& copy : copies) copy->close();
  }
};

std::shared_ptr<MySQLAdapterV8x::ReadAhead>& MySQLAdapterV8x::reading_ahead() {
  thread_local std::shared_ptr<ReadAhead> ahead;
  return ahead;
}

CatalogueRows MySQLAdapterV8x::query(const std::string& sql) {
  prepare_reading();
  if (const auto& ahead = reading_ahead())
    if (auto rows = ahead->take(sql)) return CatalogueRows(rows);
  return CatalogueRows(connection()->execute_as_model(sql));
}

void MySQLAdapterV8x::read_ahead(const std::vector<TableSet>& sets) {
  std::vector<std::vector<std::string>> groups;
  for (const auto& set : sets) {
    const auto [rules, parts] = foreign_key_queries(set);
    std::vector<std::string> queries = {columns_query(set), indexes_query(set), triggers_query(set), rules, parts,
                                        checks_query(set),  options_query(set)};
    std::erase(queries, std::string());
    groups.push_back(std::move(queries));
  }
  // A single set's queries are shared out one by one; otherwise a connection reads all of a set's
  // queries, which find its tables still open on the server.
  if (groups.size() == 1) {
    std::vector<std::vector<std::string>> single;
    for (auto& sql : groups.front()) single.push_back({std::move(sql)});
    groups = std::move(single);
  }
  read_ahead(std::move(groups));
}

void MySQLAdapterV8x::read_ahead(std::vector<std::vector<std::string>> groups) {
  auto ahead = std::make_shared<ReadAhead>();
  ahead->groups = std::move(groups);
  // One after the other: the copies read the one profile they share.
  for (int i = 0; i < READ_AHEAD_CONNECTIONS; ++i) {
    try {
      auto copy = connection()->open_copy();
      if (!copy) continue;
      // A new session starts in the server's mode: it is to read, and to take the literals of the
      // queries, as the session whose fill it serves.
      prepare_reading();
      if (const Reading* state = reading()) {
        try {
          copy->execute_no_query("SET SESSION sql_mode = " + MySQLCatalogue::literal(*copy, state->mode));
        } catch (...) {
          copy->close();
          throw;
        }
      }
      ahead->copies.push_back(copy);
    } catch (const Glib::Error& error) {
      g_debug("catalogue read on fewer connections: %s", error.what());
      break;
    }
  }
  if (ahead->copies.empty()) return;
  for (const auto& group : ahead->groups) ahead->waiting.insert(group.begin(), group.end());
  reading_ahead() = ahead;
  for (const auto& copy : ahead->copies)
    ahead->readers.emplace_back(foundation::guarded([ahead = ahead.get(), copy] { ahead->read(copy); }));
}

void MySQLAdapterV8x::fill_tables(TableSet& set, bool detailed) {
  if (set.tables.empty()) return;
  // Past the server's table cache every catalogue scan of a whole schema opens each table again,
  // so a large schema costs more than its size. Its tables are read in groups that fit the cache
  // (a long IN list is no longer matched by name before the server opens the tables), each
  // group's scans on one connection, the groups side by side.
  if (!detailed || !set.only.empty() || set.tables.size() < m_side_by_side_tables) {
    fill_details(set, detailed);
    return;
  }
  const std::size_t per_read = std::max<std::size_t>(1, m_tables_per_read);
  std::vector<TableSet> sets;
  for (const auto& [name, table] : set.tables) {
    if (sets.empty() || sets.back().tables.size() == per_read) sets.push_back({set.schema, {}, {}, true});
    sets.back().tables.emplace(name, table);
  }
  if (sets.size() == 1) sets.front().listed = false;
  struct Stop {
    ~Stop() {
      if (auto ahead = std::exchange(reading_ahead(), nullptr)) ahead->stop();
    }
  } stop;
  read_ahead(sets);
  for (auto& part : sets) fill_details(part, detailed);
}

void MySQLAdapterV8x::fill_details(TableSet& set, bool detailed) {
  fill_columns(set);
  fill_reference_systems(set);
  g_debug("fill_schema_table_columns...[done]");
  if (detailed) {
    fill_indexes(set);
    g_debug("fill_schema_table_index...[done]");
    fill_triggers(set);
    g_debug("fill_schema_table_trigger...[done]");
    fill_foreign_keys(set);
    g_debug("fill_schema_table_foreign...[done]");
    fill_checks(set);
    g_debug("fill_schema_table_check...[done]");
    fill_options(set);
    g_debug("fill_schema_table_options...[done]");
  }
  for (auto& [name, table] : set.tables) table->set_filled(true);
}

std::string MySQLAdapterV8x::tables_condition(const TableSet& set, const char* column) {
  if (!set.only.empty()) return std::string(" AND ") + column + " = " + literal(set.only);
  if (!set.listed) return {};
  // The server compares names without regard to case: a row of a table not in the set is dropped
  // where the rows are matched to the set's tables. Its lookup of a list holding two names equal
  // but for case finds only one of them: such a set is read with its whole schema.
  std::vector<std::string> listed;
  for (const auto& [name, table] : set.tables) listed.push_back(name);
  if (catalogue_names_collide(listed)) return {};
  std::string names;
  for (const auto& name : listed) names += (names.empty() ? "" : ", ") + literal(name);
  return std::string(" AND ") + column + " IN (" + names + ")";
}

std::string MySQLAdapterV8x::srid_column() {
  // MySQL 8 states a geometry's spatial reference system with its column; MariaDB in a catalogue
  // of its own, read after the columns.
  auto conn = connection();
  return !is_mariadb() && conn->get_major_version() >= 8 ? "SRS_ID" : "NULL";
}

void MySQLAdapterV8x::fill_reference_systems(TableSet& set) {
  if (!is_mariadb()) return;
  std::vector<std::string> names;
  for (const auto& [name, table] : set.tables)
    for (const auto& column : table->get_columns())
      if (one_of(MySQLCatalogue::upper(column->get_raw_type()),
                 {"GEOMETRY", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON",
                  "GEOMETRYCOLLECTION"})) {
        names.push_back(table->get_name());
        break;
      }
  if (names.empty()) return;
  // The server looks tables up by F_TABLE_SCHEMA and F_TABLE_NAME only (on the G_ columns it opens
  // every table it holds), and by one name at a time: a list of names equal but for case finds one.
  std::string sql;
  for (const auto& name : names)
    sql += std::string(sql.empty() ? "" : " UNION ALL ") +
           "SELECT F_TABLE_NAME, G_GEOMETRY_COLUMN, SRID FROM information_schema.GEOMETRY_COLUMNS WHERE "
           "F_TABLE_SCHEMA = " +
           literal(set.schema) + " AND F_TABLE_NAME = " + literal(name);
  auto rows = query(sql);
  for (unsigned row = 0; row < rows.size(); ++row) {
    MetaTable* table = table_of(set.tables, rows.text(0, row));
    const std::string srid = rows.text(2, row);
    if (!table || srid.empty() || srid == "0") continue;
    for (const auto& column : table->get_columns())
      if (column->get_name() == rows.text(1, row)) column->set_attribute("SRID", srid);
  }
}

std::string MySQLAdapterV8x::columns_query(const TableSet& set) {
  std::string sql =
      "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT, IS_NULLABLE, DATA_TYPE, "
      "CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, DATETIME_PRECISION, CHARACTER_SET_NAME, "
      "COLLATION_NAME, COLUMN_TYPE, COLUMN_KEY, EXTRA, COLUMN_COMMENT, GENERATION_EXPRESSION, " +
      srid_column() + " FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = " + literal(set.schema) +
      tables_condition(set, "TABLE_NAME");
  return sql + " ORDER BY TABLE_NAME ASC, ORDINAL_POSITION ASC;";
}

void MySQLAdapterV8x::fill_columns(TableSet& set) {
  const bool mariadb = is_mariadb();
  auto inspector = connection()->inspector();
  auto rows = query(columns_query(set));
  for (unsigned row = 0; row < rows.size(); ++row) {
    MetaTable* table = table_of(set.tables, rows.text(C_TABLE, row));
    if (!table) continue;
    const std::string raw_type = rows.text(C_DATA_TYPE, row);
    const std::string type = MySQLCatalogue::upper(raw_type);
    const std::string column_type = rows.text(C_COLUMN_TYPE, row);
    const std::string extra = rows.text(C_EXTRA, row);
    auto& columns = table->get_columns();
    const std::string after = columns.empty() ? std::string() : columns.back()->get_name();
    const auto primary_count =
        std::count_if(columns.begin(), columns.end(), [](const auto& column) { return column->get_is_primary_key(); });

    auto column = table->new_column(rows.text(C_NAME, row), inspector ? inspector->get_data_type(raw_type, false) : 0);
    column->set_ordinal(static_cast<std::uint16_t>(rows.number(C_ORDINAL, row)));
    const bool generated = contains_ignoring_case(extra, "GENERATED") && !rows.text(C_EXPRESSION, row).empty();
    // A generated column has no default, whatever the catalogue states.
    if (!generated) {
      auto value = rows.value(C_DEFAULT, row);
      auto text = value ? std::optional<std::string_view>(*value) : std::nullopt;
      const bool binary = one_of(type, {"BINARY", "VARBINARY", "TINYBLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"});
      auto found = MySQLCatalogue::column_default(text, extra, mariadb, binary);
      if (found.value) {
        column->set_default_value(*found.value);
        // The default NULL and the text 'NULL' read alike: only this tells them apart.
        column->set_attribute("DEFAULT_EXPRESSION", found.expression ? "true" : "false");
      }
    }
    column->set_not_null(rows.text(C_NULLABLE, row) == "NO");
    column->set_raw_type(raw_type);
    if (one_of(type, {"DECIMAL", "NUMERIC"})) {
      column->set_length(rows.number(C_PRECISION, row));
      column->set_scale(static_cast<std::uint8_t>(rows.number(C_SCALE, row)));
    } else if (one_of(type, {"DOUBLE", "FLOAT", "REAL"})) {
      // A size only where the type declares one: the catalogue states a precision for every
      // floating-point column, and writing it back would fix the number of decimals.
      const bool sized = MySQLCatalogue::type_width(column_type) > 0;
      column->set_length(sized ? rows.number(C_PRECISION, row) : 0);
      column->set_scale(static_cast<std::uint8_t>(sized ? rows.number(C_SCALE, row) : 0));
    } else if (one_of(type, {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "BIT"})) {
      column->set_length(MySQLCatalogue::type_width(column_type));
    } else {
      column->set_length(rows.number(C_CHAR_LENGTH, row));
      // CHAR(0) and BINARY(0) are declared so; no length otherwise means the builder's default.
      if (one_of(type, {"CHAR", "VARCHAR", "BINARY", "VARBINARY"}) && !rows.is_null(C_CHAR_LENGTH, row) &&
          rows.number(C_CHAR_LENGTH, row) == 0)
        column->set_attribute("ZERO_LENGTH", "true");
      if (one_of(type, {"DATE", "TIME", "DATETIME", "TIMESTAMP"}))
        column->set_scale(static_cast<std::uint8_t>(rows.number(C_TIME_PRECISION, row)));
    }
    column->set_charset(rows.text(C_CHARSET, row));
    column->set_collation(rows.text(C_COLLATION, row));
    column->set_enum_values(MySQLCatalogue::list_values(column_type));
    const std::string words = type_words(column_type);
    column->set_is_unsigned(contains_ignoring_case(words, "unsigned"));
    column->set_is_fill_zero(contains_ignoring_case(words, "zerofill"));
    if (rows.text(C_KEY, row).find("PRI") != std::string::npos) {
      column->set_is_primary_key(true);
      column->set_primary_ordinal(static_cast<std::uint8_t>(primary_count + 1));
    }
    column->set_auto_increment(contains_ignoring_case(extra, "auto_increment"));
    column->set_update_timestamp(contains_ignoring_case(extra, "on update"));
    column->set_comment(rows.text(C_COMMENT, row));
    column->set_expression(rows.text(C_EXPRESSION, row));
    if (generated) {
      column->set_is_virtual(true);
      column->set_is_generated_always(true);
      column->set_virtual_type(contains_ignoring_case(extra, "VIRTUAL") ? "VIRTUAL" : "STORED");
    }
    if (const std::string srid = rows.text(C_SRID, row); !srid.empty() && srid != "0")
      column->set_attribute("SRID", srid);
    column->set_attribute("INVISIBLE", contains_ignoring_case(extra, "INVISIBLE") ? "true" : "false");
    if (contains_ignoring_case(extra, "WITHOUT SYSTEM VERSIONING"))
      column->set_attribute("WITHOUT_SYSTEM_VERSIONING", "true");
    column->set_after(after);
  }
}

std::string MySQLAdapterV8x::indexes_query(const TableSet& set) {
  std::string sql =
      "SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, INDEX_TYPE, SEQ_IN_INDEX, COLUMN_NAME, SUB_PART, "
      "COLLATION, INDEX_COMMENT, " +
      index_extras() + " FROM `information_schema`.`STATISTICS` WHERE TABLE_SCHEMA = " + literal(set.schema) +
      tables_condition(set, "TABLE_NAME");
  return sql + ";";
}

void MySQLAdapterV8x::fill_indexes(TableSet& set) {
  // In the server's own order of keys (the definition order), which the per-index grouping keeps.
  auto rows = query(indexes_query(set));

  struct Pending {
    MetaTable* table;
    std::shared_ptr<MetaIndex> index;
    std::vector<std::pair<long long, std::string>> entries;
  };
  std::vector<Pending> pending;
  std::map<std::pair<MetaTable*, std::string>, std::size_t> positions;
  // The column catalogue marks the columns of a UNIQUE key over NOT NULL columns as the primary key
  // of a table that has none; only the PRIMARY index tells.
  for (auto& [name, table] : set.tables)
    for (const auto& column : table->get_columns()) {
      column->set_is_primary_key(false);
      column->set_primary_ordinal(0);
    }
  for (unsigned row = 0; row < rows.size(); ++row) {
    MetaTable* table = table_of(set.tables, rows.text(I_TABLE, row));
    if (!table) continue;
    const std::string name = rows.text(I_NAME, row);
    const std::string type = MySQLCatalogue::upper(rows.text(I_TYPE, row));
    const std::string collation = rows.text(I_COLLATION, row);
    const long long sequence = rows.number(I_SEQUENCE, row);
    // Spatial keys report an internal prefix length that no definition can carry.
    const long long prefix = type == "SPATIAL" ? 0 : rows.number(I_SUB_PART, row);
    if (MySQLCatalogue::upper(MySQLCatalogue::strip(name)) == "PRIMARY") {
      // The primary key lives in the columns' flags.
      for (const auto& column : table->get_columns()) {
        if (column->get_name() != rows.text(I_COLUMN, row)) continue;
        column->set_is_primary_key(true);
        column->set_primary_ordinal(static_cast<std::uint8_t>(sequence));
        column->set_primary_length(static_cast<unsigned long long>(prefix));
        column->set_primary_order(collation == "D" ? 2 : 0);
      }
      continue;
    }
    auto key = std::make_pair(table, name);
    auto found = positions.find(key);
    if (found == positions.end()) {
      auto index = MetaIndex::create_with_names(table->get_database(), table->get_schema(), table->get_name(), name);
      index->set_method(rows.text(I_TYPE, row));
      index->set_comment(rows.text(I_COMMENT, row));
      index->set_kind(rows.text(I_NON_UNIQUE, row) == "0"       ? "UNIQUE"
                      : type == "FULLTEXT" || type == "SPATIAL" ? type
                                                                : "");
      index->set_attribute("USING", rows.text(I_TYPE, row));
      index->set_attribute("VISIBLE", rows.text(I_VISIBLE, row) == "NO" ? "false" : "true");
      found = positions.emplace(key, pending.size()).first;
      pending.push_back({table, index, {}});
    }
    std::string entry =
        rows.is_null(I_COLUMN, row) ? "(" + rows.text(I_EXPRESSION, row) + ")" : rows.text(I_COLUMN, row);
    if (prefix > 0) entry += "(" + std::to_string(prefix) + ")";
    if (collation == "A") entry += " ASC";
    if (collation == "D") entry += " DESC";
    pending[found->second].entries.emplace_back(sequence, entry);
  }
  for (auto& item : pending) {
    std::stable_sort(item.entries.begin(), item.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [sequence, entry] : item.entries) item.index->append(entry);
    item.table->get_indexes().push_back(item.index);
  }
}

std::string MySQLAdapterV8x::triggers_query(const TableSet& set) {
  std::string sql =
      "SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE, DEFINER, ACTION_TIMING, EVENT_MANIPULATION, "
      "ACTION_ORIENTATION, ACTION_STATEMENT, ACTION_ORDER, SQL_MODE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION "
      "FROM information_schema.triggers WHERE "
      "EVENT_OBJECT_SCHEMA = " +
      literal(set.schema) + tables_condition(set, "EVENT_OBJECT_TABLE");
  return sql + " ORDER BY EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER;";
}

void MySQLAdapterV8x::fill_triggers(TableSet& set) {
  auto rows = query(triggers_query(set));
  std::shared_ptr<MetaTrigger> previous;
  for (unsigned row = 0; row < rows.size(); ++row) {
    MetaTable* table = table_of(set.tables, rows.text(1, row));
    if (!table) continue;
    const std::string body = written_body("TRIGGER", set.schema, rows.text(0, row), rows.text(6, row));
    auto trigger = MetaTrigger::create_with_body(table->get_database(), table->get_schema(), rows.text(0, row), body);
    trigger->set_target(table->get_name());
    trigger->set_definer(rows.text(2, row));
    trigger->set_timing(rows.text(3, row));
    trigger->set_event(rows.text(4, row));
    trigger->set_for_each(MySQLCatalogue::strip(rows.text(5, row)));
    trigger->set_attribute("BODY", body);
    // Triggers of one table, timing and event run in order: each follows the one before it, and
    // the first precedes the second.
    const bool same_group = previous && previous->get_target() == trigger->get_target() &&
                            previous->get_timing() == trigger->get_timing() &&
                            previous->get_event() == trigger->get_event();
    trigger->set_attribute("ACTION_ORDER", rows.text(7, row));
    trigger->set_attribute("SQL_MODE", rows.text(8, row));
    trigger->set_attribute("CHARACTER_SET_CLIENT", rows.text(9, row));
    trigger->set_attribute("COLLATION_CONNECTION", rows.text(10, row));
    if (same_group) {
      trigger->set_order("FOLLOWS");
      trigger->set_order_trigger(previous->get_name());
      if (previous->get_order().empty()) {
        previous->set_order("PRECEDES");
        previous->set_order_trigger(trigger->get_name());
      }
    }
    table->get_triggers().push_back(trigger);
    previous = trigger;
  }
}

std::pair<std::string, std::string> MySQLAdapterV8x::foreign_key_queries(const TableSet& set) {
  // The two catalogues are read apart and paired here: joined, the server reads one for every row
  // of the other, which costs seconds on a schema of thousands of tables.
  const std::string schema = literal(set.schema);
  const std::string only = tables_condition(set, "TABLE_NAME");
  return {
      "SELECT TABLE_NAME, CONSTRAINT_NAME, MATCH_OPTION, UPDATE_RULE, DELETE_RULE FROM "
      "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = " +
          schema + only + ";",
      "SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, ORDINAL_POSITION, REFERENCED_TABLE_SCHEMA, "
      "REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE "
      "TABLE_SCHEMA = " +
          schema + only + " AND REFERENCED_TABLE_NAME IS NOT NULL;"};
}

void MySQLAdapterV8x::fill_foreign_keys(TableSet& set) {
  const auto [rules_sql, parts_sql] = foreign_key_queries(set);
  auto rules = query(rules_sql);
  if (rules.empty()) return;
  auto parts = query(parts_sql);
  struct Part {
    long long ordinal;
    unsigned row;
  };
  std::map<std::pair<std::string, std::string>, std::vector<Part>> columns;
  for (unsigned row = 0; row < parts.size(); ++row)
    columns[{parts.text(0, row), parts.text(1, row)}].push_back({parts.number(3, row), row});
  // By table, then constraint name, as the joined query ordered them.
  std::vector<unsigned> order(rules.size());
  for (unsigned row = 0; row < rules.size(); ++row) order[row] = row;
  std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    return std::make_pair(rules.text(0, a), rules.text(1, a)) < std::make_pair(rules.text(0, b), rules.text(1, b));
  });
  for (unsigned row : order) {
    MetaTable* table = table_of(set.tables, rules.text(0, row));
    if (!table) continue;
    const std::string name = rules.text(1, row);
    auto found = columns.find({rules.text(0, row), name});
    if (found == columns.end()) continue;
    auto& list = found->second;
    std::stable_sort(list.begin(), list.end(), [](const Part& a, const Part& b) { return a.ordinal < b.ordinal; });
    auto key = MetaForeignKey::create_with_names(table->get_database(), table->get_schema(), name);
    const std::string match = rules.text(2, row);
    key->set_match_method(match == "NONE" ? std::string() : match);
    key->set_update_action(rules.text(3, row));
    key->set_delete_action(rules.text(4, row));
    std::vector<std::string> local, refer;
    for (const auto& part : list) {
      local.push_back(parts.text(2, part.row));
      refer.push_back(parts.text(6, part.row));
    }
    key->set_local_columns(MySQLCatalogue::join(local, ","));
    key->set_refer_schema(parts.text(4, list.front().row));
    key->set_refer_table(parts.text(5, list.front().row));
    key->set_refer_columns(MySQLCatalogue::join(refer, ","));
    table->get_constraints().push_back(key);
  }
}

void MySQLAdapterV8x::fill_checks(TableSet& set) {
  auto rows = query(checks_query(set));
  for (unsigned row = 0; row < rows.size(); ++row) {
    MetaTable* table = table_of(set.tables, rows.text(0, row));
    if (!table) continue;
    auto check =
        MetaCheck::create_with_names(table->get_database(), table->get_schema(), rows.text(1, row), rows.text(3, row));
    check->set_enforced(MySQLCatalogue::strip(rows.text(2, row)) == "YES");
    if (!rows.is_null(4, row)) check->set_attribute("LEVEL", rows.text(4, row));
    table->get_constraints().push_back(check);
  }
}

std::string MySQLAdapterV8x::checks_query(const TableSet& set) {
  const std::string schema = literal(set.schema);
  std::string sql;
  if (is_mariadb()) {
    // MariaDB names the table in the check catalogue, and enforces every check. Since 10.5.10 it
    // also tells a column's own check (JSON_VALID of a JSON column among them) from a table's.
    const auto version = MySQLCatalogue::parse_version(connection()->get_version());
    const bool levels = version.major > 10 ||
                        (version.major == 10 && (version.minor > 5 || (version.minor == 5 && version.patch >= 10)));
    sql = std::string("SELECT TABLE_NAME, CONSTRAINT_NAME, 'YES', CHECK_CLAUSE, ") + (levels ? "LEVEL" : "NULL") +
          " FROM information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = " + schema +
          tables_condition(set, "TABLE_NAME");
  } else {
    sql =
        "SELECT cons.TABLE_NAME, cons.CONSTRAINT_NAME, cons.ENFORCED, chks.CHECK_CLAUSE, NULL FROM "
        "information_schema.CHECK_CONSTRAINTS AS chks INNER JOIN information_schema.TABLE_CONSTRAINTS AS cons ON "
        "cons.CONSTRAINT_CATALOG=chks.CONSTRAINT_CATALOG AND cons.CONSTRAINT_SCHEMA=chks.CONSTRAINT_SCHEMA AND "
        "cons.CONSTRAINT_NAME=chks.CONSTRAINT_NAME WHERE cons.CONSTRAINT_TYPE='CHECK' AND cons.TABLE_SCHEMA=" +
        schema + tables_condition(set, "cons.TABLE_NAME");
  }
  return sql + ";";
}

std::string MySQLAdapterV8x::options_query(const TableSet& set) {
  // By schema and name from the catalogue: never the session's current database, never a pattern.
  std::string sql =
      "SELECT TABLE_NAME, ENGINE, ROW_FORMAT, AVG_ROW_LENGTH, AUTO_INCREMENT, TABLE_COLLATION, "
      "CREATE_OPTIONS, TABLE_COMMENT, TABLE_TYPE FROM information_schema.`TABLES` WHERE TABLE_SCHEMA = " +
      literal(set.schema) + tables_condition(set, "TABLE_NAME");
  return sql + ";";
}

void MySQLAdapterV8x::fill_options(TableSet& set) {
  auto rows = query(options_query(set));
  std::vector<MetaTable*> partitioned;
  std::vector<std::pair<MetaTable*, std::vector<std::string>>> aria;
  for (unsigned row = 0; row < rows.size(); ++row) {
    MetaTable* table = table_of(set.tables, rows.text(0, row));
    if (!table) continue;
    table->set_attribute("ENGINE", rows.text(1, row));
    table->set_attribute("ROW_FORMAT", MySQLCatalogue::upper(rows.text(2, row)));
    table->set_attribute("AVG_ROW_LENGTH", rows.text(3, row));
    table->set_attribute("AUTO_INCREMENT", rows.is_null(4, row) ? "0" : rows.text(4, row));
    const std::string collation = rows.text(5, row);
    table->set_attribute("COLLATE", collation);
    table->set_attribute("CHARACTER SET", collation.substr(0, collation.find('_')));
    std::set<std::string> given;
    for (const auto& [key, value] : MySQLCatalogue::create_options(rows.text(6, row))) {
      table->set_attribute(key, value.value_or(std::string()));
      given.insert(key);
    }
    // The row format and average row length the status reports are the engine's choice and a
    // measure unless the table's definition gave them.
    std::vector<std::string> implicit;
    for (const char* key : {"ROW_FORMAT", "AVG_ROW_LENGTH"})
      if (!given.count(key)) implicit.push_back(std::string(key) + "=" + table->get_attribute_or(key));
    // Aria reports TRANSACTIONAL=1 whether or not the definition gave it; only its CREATE text tells.
    if (MySQLCatalogue::upper(rows.text(1, row)) == "ARIA" && table->get_attribute_or("TRANSACTIONAL") == "1")
      aria.emplace_back(table, std::move(implicit));
    else table->set_attribute("IMPLICIT_OPTIONS", MySQLCatalogue::join(implicit, ","));
    if (given.count("PARTITIONED")) partitioned.push_back(table);
    table->set_comment(rows.text(7, row));
    // MariaDB keeps the history of a system-versioned table's rows.
    if (rows.text(8, row) == "SYSTEM VERSIONED") table->set_attribute("SYSTEM_VERSIONING", "true");
  }
  for (auto& [table, implicit] : aria) {
    auto create = query(show_create_query(set.schema, table->get_name()));
    if (!create.empty() && !MySQLCatalogue::states_option(create.text(1, 0), "TRANSACTIONAL"))
      implicit.push_back("TRANSACTIONAL=1");
    table->set_attribute("IMPLICIT_OPTIONS", MySQLCatalogue::join(implicit, ","));
  }
  if (!partitioned.empty()) fill_partitions(set.schema, partitioned);
  fill_declared_methods(set);
}

bool MySQLAdapterV8x::has_keys(const MetaTable& table) {
  if (!table.get_indexes().empty()) return true;
  return std::any_of(table.get_columns().begin(), table.get_columns().end(),
                     [](const auto& column) { return column->get_is_primary_key(); });
}

std::string MySQLAdapterV8x::show_create_query(const std::string& schema, const std::string& table) {
  return "SHOW CREATE TABLE " + SqlText::quote_identifier(schema, '`') + "." + SqlText::quote_identifier(table, '`');
}

void MySQLAdapterV8x::fill_declared_methods(MetaTable& table) {
  read_in_mode([&] {
    TableSet set{table.get_schema(), table.get_name(), {{table.get_name(), &table}}};
    fill_declared_methods(set, true);
  });
}

void MySQLAdapterV8x::fill_declared_methods(const std::vector<std::shared_ptr<MetaTable>>& tables) {
  // A query a table, each a round trip that mostly waits on the server: past a few, copies of the
  // connection read them side by side, in the order this thread takes them.
  constexpr std::size_t side_by_side = 8;
  constexpr std::size_t per_group = 16;
  read_in_mode([&] {
    std::map<std::string, TableSet> sets;
    for (const auto& table : tables) {
      if (!table) continue;
      auto& set = sets[table->get_schema()];
      set.schema = table->get_schema();
      set.listed = true;
      set.tables.emplace(table->get_name(), table.get());
    }
    std::vector<std::vector<std::string>> groups;
    std::size_t queries = 0;
    for (const auto& [schema, set] : sets)
      for (const auto& [name, table] : set.tables) {
        if (!has_keys(*table)) continue;
        if (groups.empty() || groups.back().size() == per_group) groups.emplace_back();
        groups.back().push_back(show_create_query(schema, name));
        ++queries;
      }
    struct Stop {
      bool started = false;
      ~Stop() {
        if (!started) return;
        if (auto ahead = std::exchange(reading_ahead(), nullptr)) ahead->stop();
      }
    } stop;
    if (queries >= side_by_side && !reading_ahead()) {
      read_ahead(std::move(groups));
      stop.started = true;
    }
    for (auto& [schema, set] : sets) fill_declared_methods(set, true);
  });
}

void MySQLAdapterV8x::fill_declared_methods(TableSet& set, bool every) {
  // Only the table's CREATE text tells a key's method that the definition gave ("USING BTREE" on
  // InnoDB, "USING BTREE" or "USING HASH" on MEMORY) from the engine's own, which the catalogue
  // reports alike: a copy keeps the key as it was declared. A fill reads it only where the engine
  // has two methods (MEMORY, or a key reported as HASH), so that it costs the same queries for any
  // number of tables and a table reads alone as with its schema; a caller that writes tables out
  // again asks for every keyed table (fill_declared_methods of a table).
  for (auto& [name, table] : set.tables) {
    const std::string engine = MySQLCatalogue::upper(table->get_attribute_or("ENGINE"));
    bool wanted = every || engine == "MEMORY" || engine == "HEAP";
    for (const auto& index : table->get_indexes())
      if (MySQLCatalogue::upper(index->get_method()) == "HASH") wanted = true;
    if (!wanted || !has_keys(*table)) continue;
    auto create = query(show_create_query(set.schema, table->get_name()));
    if (create.empty()) continue;
    const auto methods = MySQLCatalogue::declared_methods(create.text(1, 0));
    if (auto primary = methods.find("PRIMARY"); primary != methods.end() && !primary->second.empty())
      table->set_attribute("PRIMARY_USING", primary->second);
    for (const auto& index : table->get_indexes()) {
      auto found = methods.find(index->get_name());
      if (found == methods.end()) continue;
      if (!found->second.empty()) {
        index->set_method(found->second);
        index->set_attribute("USING", found->second);
      }
      index->set_attribute("DECLARED_USING", found->second.empty() ? "false" : "true");
    }
  }
}

void MySQLAdapterV8x::fill_partitions(const std::string& schema, const std::vector<MetaTable*>& tables) {
  std::map<std::string, MetaTable*> wanted;
  std::string names;
  for (MetaTable* table : tables) {
    wanted.emplace(table->get_name(), table);
    names += (names.empty() ? "" : ", ") + literal(table->get_name());
  }
  auto rows = query(
      "SELECT TABLE_NAME, PARTITION_NAME, SUBPARTITION_NAME, PARTITION_METHOD, SUBPARTITION_METHOD, "
      "PARTITION_EXPRESSION, SUBPARTITION_EXPRESSION, PARTITION_DESCRIPTION, PARTITION_COMMENT FROM "
      "information_schema.PARTITIONS WHERE TABLE_SCHEMA = " +
      literal(schema) + " AND TABLE_NAME IN (" + names +
      ") ORDER BY TABLE_NAME, PARTITION_ORDINAL_POSITION, SUBPARTITION_ORDINAL_POSITION;");
  const bool mariadb = is_mariadb();
  std::map<std::string, std::vector<MySQLCatalogue::Partition>> found;
  for (unsigned row = 0; row < rows.size(); ++row) {
    MySQLCatalogue::Partition part;
    part.name = rows.text(1, row);
    part.subpartition = rows.text(2, row);
    part.method = rows.text(3, row);
    part.submethod = rows.text(4, row);
    part.expression = rows.text(5, row);
    part.subexpression = rows.text(6, row);
    part.description = rows.text(7, row);
    part.comment = rows.text(8, row);
    found[rows.text(0, row)].push_back(std::move(part));
  }
  for (auto& [name, parts] : found) {
    auto table = wanted.find(name);
    if (table == wanted.end()) continue;
    std::string clause =
        MySQLCatalogue::partition_clause(parts, mariadb, [this](std::string_view text) { return literal(text); });
    if (!clause.empty()) table->second->set_attribute("PARTITION_BY", clause);
  }
}

}  // namespace orvandel::vossa::supports::database::mysql
