#include "interface/mixin/iexploration.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <giomm/error.h>
#include <giomm/file.h>
#include <giomm/memoryoutputstream.h>
#include <glib.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_trigger.hpp"
#include "marnel/meta/meta_view.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "qandro/contracts/provider_error.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/database_helper.hpp"
#include "vossa/supports/database/exact_read.hpp"
#include "vossa/supports/database/session_transaction.hpp"
#include "vossa/transform/deploy_script.hpp"
#include "vossa/transform/row_copy.hpp"
#include "vossa/transform/row_literals.hpp"
#include "vossa/transform/schema_retarget.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::interface::mixin {

namespace {

using model::meta::DbObject;
using vossa::contracts::database::IBuildable;
using vossa::contracts::database::IConnection;

void write(const Glib::RefPtr<Gio::OutputStream>& stream, const std::string& text,
           const Glib::RefPtr<Gio::Cancellable>& cancellable = {}) {
  // A buffered stream may not look at the cancellable while the text fits its buffer.
  if (cancellable && cancellable->is_cancelled()) throw Gio::Error(Gio::Error::CANCELLED, "Operation was cancelled");
  if (text.empty()) return;
  gsize written = 0;
  stream->write_all(text, written);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::shared_ptr<model::meta::MetaObject> meta_for(DbObject kind, const std::string& database, const std::string& schema,
                                                  const std::string& name) {
  using namespace model::meta;
  switch (kind) {
    case DbObject::DATABASE: return MetaDatabase::create_with_name(name);
    case DbObject::SCHEMA: return MetaSchema::create_with_names(database, name);
    case DbObject::EXTERNAL: return MetaExternal::create_with_names(database, schema, name);
    case DbObject::FUNCTION: return MetaFunction::create_with_names(database, schema, name);
    case DbObject::PROCEDURE: return MetaProcedure::create_with_names(database, schema, name);
    case DbObject::TABLE: return MetaTable::create_with_names(database, schema, name);
    case DbObject::VIEW: return MetaView::create_with_names(database, schema, name);
    // Their statements are made in the SQL mode they were made with, as a dump makes them, not
    // shown as the server keeps them, which only that mode reads.
    case DbObject::TRIGGER: return MetaTrigger::create_with_names(database, schema, name);
    case DbObject::EVENT: return MetaEvent::create_with_names(database, schema, name);
    default: return nullptr;
  }
}

// The kinds whose dump is the builder's statements of their filled meta object.
std::shared_ptr<model::meta::MetaObject> dumped_meta(DbObject kind, const std::string& database,
                                                     const std::string& schema, const std::string& name) {
  switch (kind) {
    case DbObject::DATABASE:
    case DbObject::SCHEMA:
    case DbObject::TABLE:
    case DbObject::VIEW: return nullptr;
    default: return meta_for(kind, database, schema, name);
  }
}

// The database's default character set and collation, given to whichever database the dump is
// loaded into (the dump names none): what its tables, routines and parameters without their own
// take. Empty when the server states none.
std::string database_defaults(vossa::contracts::database::IAdaptable& adapter, const IBuildable& builder,
                              const std::string& name) {
  auto meta = model::meta::MetaDatabase::create_with_name(name);
  adapter.fill_meta_object(*meta, false, false);
  const auto statements = builder.create_statements(*meta, true);
  const std::string created = "CREATE DATABASE IF NOT EXISTS " + builder.quote_id_names({name}, "");
  if (statements.empty() || !starts_with(statements.front(), created) || statements.front().size() == created.size())
    return {};
  return "ALTER DATABASE" + statements.front().substr(created.size()) + ";\n";
}

// Writes the statements of a dump, each as the `mariadb` client and our own script splitter read
// it: without its schema, ended by ";" and a line feed, and between DELIMITER lines when its text
// holds a ";" (a routine or trigger body). After the CREATE TABLE of a listed table, `rows` writes
// that table's rows, before its triggers, so that reloading fires none of them.
class DumpWriter {
public:
  using DumpTable = IExploration::DumpTable;

  DumpWriter(const Glib::RefPtr<Gio::OutputStream>& stream, const IBuildable& builder, std::string schema)
      : m_stream(stream), m_builder(builder), m_schema(std::move(schema)) {}

  void add_table(DumpTable table) {
    std::string prefix = "CREATE TABLE IF NOT EXISTS " + m_builder.quote_id_names({m_schema, table.name}, ".") + " (";
    m_tables.emplace(std::move(prefix), std::move(table));
  }

  // `rows` writes the rows of one listed table; `ahead` is told first which tables, in their order.
  void statements(const std::vector<std::string>& list, const std::function<void(const DumpTable&)>& rows = {},
                  const std::function<void(const std::vector<DumpTable>&)>& ahead = {}) {
    std::vector<const DumpTable*> matches;
    std::vector<DumpTable> order;
    for (const auto& statement : list) {
      matches.push_back(table_of(statement));
      if (matches.back()) order.push_back(*matches.back());
    }
    if (ahead && !order.empty()) ahead(order);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string& statement = list[i];
      // The dump loads into the session's database, whatever its name.
      if (starts_with(statement, "USE ") || starts_with(statement, "CREATE DATABASE ")) continue;
      std::string text = vossa::transform::SchemaRetarget::requalify(statement, m_schema, "");
      // Closed as the client and the script runner read it: a body holding ";" between DELIMITER
      // lines, a terminator on a line of its own after a closing comment.
      write(m_stream, vossa::transform::DeployScript::closed(text));
      if (matches[i]) {
        write(m_stream, "\n");
        rows(*matches[i]);
      }
    }
  }

private:
  // No prefix begins another (each ends its quoted name), so the one a statement begins with is the
  // last that sorts before it.
  const DumpTable* table_of(const std::string& statement) const {
    auto at = m_tables.upper_bound(statement);
    if (at == m_tables.begin()) return nullptr;
    --at;
    return starts_with(statement, at->first) ? &at->second : nullptr;
  }

  Glib::RefPtr<Gio::OutputStream> m_stream;
  const IBuildable& m_builder;
  std::string m_schema;
  // By the start of each table's CREATE statement.
  std::map<std::string, DumpTable> m_tables;
};

// The table with the columns a reload can write: generated columns take no value.
IExploration::DumpTable dump_table(const model::meta::MetaTable& table, const std::string& schema) {
  IExploration::DumpTable dump{table.get_database(), schema, table.get_name(), {}};
  for (const auto& column : table.get_columns()) {
    if (vossa::helpers::DatabaseHelper::is_generated(*column)) continue;
    dump.columns.push_back(column->get_name());
    if (vossa::supports::database::ExactRead::is_rounded(*column)) dump.rounded.push_back(column->get_name());
  }
  return dump;
}

// The rows of a table written into `stream` as they are made.
void write_rows(const Glib::RefPtr<Gio::OutputStream>& stream, IConnection& connection,
                const IExploration::DumpTable& table, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                std::size_t batch_bytes) {
  IExploration::table_rows(connection, table, batch_bytes,
                           [&](std::string& statements) { write(stream, statements, cancellable); });
}

}  // namespace

void IExploration::table_rows(IConnection& connection, const DumpTable& table, std::size_t batch_bytes,
                              const StatementSink& sink) {
  // The rows go into a dump, whose literals do not follow this session's mode.
  auto builder = connection.builder()->for_script();
  std::string list;
  for (const auto& name : table.columns) {
    const bool rounded = std::find(table.rounded.begin(), table.rounded.end(), name) != table.rounded.end();
    list += (list.empty() ? "" : ", ") + vossa::supports::database::ExactRead::item(name, rounded);
  }
  if (list.empty()) list = "*";
  const std::string select =
      connection.statement()->show_content(table.database, table.schema, table.name, list, "", "", 0, 0);
  const std::string qualified = "INSERT INTO " + builder->quote_id_names({table.schema, table.name}, ".");
  const std::string bare = "INSERT INTO " + builder->quote_id_names({table.name}, "");
  auto reader = connection.execute_reader(select);
  try {
    const int count = reader->get_field_count();
    std::vector<std::string> names;
    std::vector<model::data::DataType> types;
    for (int i = 0; i < count; ++i) {
      names.push_back(reader->get_name(i));
      // A FLOAT read as the DOUBLE that holds it is written as the FLOAT it is.
      const bool rounded = std::find(table.rounded.begin(), table.rounded.end(), names.back()) != table.rounded.end();
      types.push_back(rounded ? model::data::DataType::FLOAT : reader->get_data_type(i));
    }
    if (batch_bytes > 0) {
      const std::string head = bare + " (" + builder->quote_id_names(names, ", ") + ") VALUES ";
      const vossa::transform::RowLiterals literals(types, *builder, connection);
      // One buffer for every statement of the table, unless the sink keeps it.
      std::string batch;
      batch.reserve(batch_bytes + batch_bytes / 4);
      while (reader->read()) {
        if (batch.empty()) batch += head;
        else batch += ',';
        literals.append_row(batch, reader->get_row(), ",");
        if (batch.size() >= batch_bytes) {
          batch += ";\n";
          sink(batch);
          batch.clear();
          if (batch.capacity() < batch_bytes) batch.reserve(batch_bytes + batch_bytes / 4);
        }
      }
      if (!batch.empty()) {
        batch += ";\n";
        sink(batch);
      }
    }
    std::vector<std::string> values(count);
    while (batch_bytes == 0 && reader->read()) {
      for (int i = 0; i < count; ++i)
        values[i] = vossa::transform::RowCopy::literal(*builder, types[i], reader->get_text(i));
      std::string insert = builder->build_with_array(table.schema, table.name, names, values,
                                                     vossa::contracts::database::SqlAction::INSERT, {}, {});
      if (starts_with(insert, qualified)) insert.replace(0, qualified.size(), bare);
      insert += "\n";
      sink(insert);
    }
  } catch (...) {
    if (!reader->get_is_closed()) reader->close();
    throw;
  }
  if (!reader->get_is_closed()) reader->close();
}

void IExploration::table_columns(IConnection& connection, DumpTable& table) {
  auto meta = model::meta::MetaTable::create_with_names(table.database, table.schema, table.name);
  connection.adapter()->fill_meta_object(*meta, false, false);
  const DumpTable read = dump_table(*meta, table.schema);
  table.columns = read.columns;
  table.rounded = read.rounded;
}

IExploration::Connection IExploration::connection() const {
  auto connection = get_dbclient();
  if (!connection)
    throw providers::contracts::make_provider_error(providers::contracts::PROVIDER_ERROR_NOT_OPEN,
                                                    "There is no connection for this operation");
  return connection;
}

void IExploration::object_delete(DbObject kind, const std::string& database, const std::string& schema,
                                 const std::string& name, const std::string& target) const {
  auto conn = connection();
  const std::string sql = conn->statement()->drop_object(kind, database, schema, name, target);
  // A kind the dialect cannot drop is a failure, never a silent success.
  if (sql.empty())
    throw Glib::Error(g_quark_from_static_string("Exploration"), 3, "Objects of this kind cannot be dropped here");
  vossa::supports::database::SessionTransaction::execute_committing(*conn, sql);
}

void IExploration::object_rename(DbObject kind, const std::string& database, const std::string& schema,
                                 const std::string& name_old, const std::string& name_new) const {
  auto conn = connection();
  const std::string sql = conn->statement()->rename_object(kind, database, schema, name_old, name_new);
  if (sql.empty())
    throw Glib::Error(g_quark_from_static_string("Exploration"), 1, "Objects of this kind cannot be renamed here");
  vossa::supports::database::SessionTransaction::execute_committing(*conn, sql);
}

void IExploration::object_truncate(DbObject kind, const std::string& database, const std::string& schema,
                                   const std::string& name) const {
  if (kind != DbObject::TABLE)
    throw Glib::Error(g_quark_from_static_string("Exploration"), 2, "Only tables can be emptied");
  auto conn = connection();
  vossa::supports::database::SessionTransaction::execute_committing(
      *conn, conn->statement()->empty_table(database, schema, name));
}

std::string IExploration::object_source(DbObject kind, const std::string& database, const std::string& schema,
                                        const std::string& name) const {
  auto conn = connection();
  if (auto meta = meta_for(kind, database, schema, name)) {
    conn->adapter()->fill_meta_object(*meta, false, true);
    if (auto* table = dynamic_cast<model::meta::MetaTable*>(meta.get())) conn->adapter()->fill_declared_methods(*table);
    return conn->builder()->build_create(*meta, true);
  }
  int column = 0;
  const std::string sql = conn->statement()->show_source(kind, database, schema, name, &column);
  if (sql.empty()) return {};
  auto rows = conn->execute_as_model(sql);
  if (!rows || rows->get_n_rows() == 0) return {};
  return std::string(rows->get_text_at(static_cast<std::size_t>(column), 0).value_or(""));
}

const char* IExploration::dump_head() {
  // Loads as it was read whatever the loading client's defaults: text in UTF-8, every value in
  // one time zone, keys of 0 kept, tables in any order, and its literals read by the one mode they
  // were written for (backslashes escape), whatever the loading session's mode.
  return "SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
         "@OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION;\n"
         "SET NAMES utf8mb4;\n"
         "SET @OLD_TIME_ZONE=@@TIME_ZONE, TIME_ZONE='+00:00';\n"
         "SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0;\n"
         "SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0;\n"
         "SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\n\n";
}

const char* IExploration::dump_tail() {
  return "SET SQL_MODE=@OLD_SQL_MODE;\n"
         "SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS;\n"
         "SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS;\n"
         "SET TIME_ZONE=@OLD_TIME_ZONE;\n"
         "SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT, CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS, "
         "COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION;\n";
}

void IExploration::object_dump_to_stream(const Glib::RefPtr<Gio::OutputStream>& stream, const std::string& database,
                                         const std::string& schema, const std::string& name) const {
  auto conn = connection();
  DumpTable table{database, schema, name, {}};
  table_columns(*conn, table);
  vossa::transform::ReadSnapshot snapshot(conn);
  write_rows(stream, *conn, table, {}, 0);
}

std::string IExploration::object_dump_to_text(DbObject kind, const std::string& database, const std::string& schema,
                                              const std::string& name, bool with_data) const {
  auto memory = Gio::MemoryOutputStream::create();
  {
    // The values are read in the zone the head names.
    vossa::transform::SessionSettings zone(connection(), vossa::transform::SessionSettings::Side::SOURCE);
    object_dump(memory, kind, database, schema, name, with_data);
  }
  memory->close();
  const char* data = static_cast<const char*>(memory->get_data());
  if (!data || memory->get_data_size() == 0) return {};
  return dump_head() + std::string(data, memory->get_data_size()) + dump_tail();
}

void IExploration::object_dump_to_file(const std::string& filename, DbObject kind, const std::string& database,
                                       const std::string& schema, const std::string& name, bool with_data) const {
  auto file = Gio::File::create_for_path(filename);
  const bool existed = file->query_exists();
  Glib::RefPtr<Gio::OutputStream> stream = file->replace("", false, Gio::File::CreateFlags::REPLACE_DESTINATION);
  try {
    vossa::transform::SessionSettings zone(connection(), vossa::transform::SessionSettings::Side::SOURCE);
    write(stream, dump_head());
    object_dump(stream, kind, database, schema, name, with_data);
    write(stream, dump_tail());
  } catch (...) {
    // A cancelled close drops the new content and keeps the file that was there; a file the
    // dump created goes, so that no half dump is taken for a whole one.
    auto abandon = Gio::Cancellable::create();
    abandon->cancel();
    try {
      stream->close(abandon);
    } catch (const Glib::Error&) {
    }
    try {
      if (!existed) file->remove();
    } catch (const Glib::Error&) {
    }
    throw;
  }
  stream->close();
}

void IExploration::object_dump(const Glib::RefPtr<Gio::OutputStream>& stream, DbObject kind,
                               const std::string& database, const std::string& schema, const std::string& name,
                               bool with_data, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                               std::size_t batch_bytes, TableRows* rows) const {
  auto conn = connection();
  auto builder = conn->builder()->for_script();
  auto adapter = conn->adapter();
  // Every table of one dump is read in one snapshot, so the rows agree with each other.
  vossa::transform::ReadSnapshot snapshot(conn);

  auto dump_tables = [&](const std::string& schema_name, model::meta::MetaObject& meta,
                         const std::vector<std::shared_ptr<model::meta::MetaTable>>& tables) {
    DumpWriter writer(stream, *builder, schema_name);
    if (with_data)
      for (const auto& table : tables) writer.add_table(dump_table(*table, schema_name));
    const auto statements = builder->create_statements(meta, true);
    if (!rows) {
      writer.statements(statements,
                        [&](const DumpTable& table) { write_rows(stream, *conn, table, cancellable, batch_bytes); });
      return;
    }
    try {
      writer.statements(
          statements, [&](const DumpTable& table) { rows->write(stream, table); },
          [&](const std::vector<DumpTable>& order) { rows->expect(order, batch_bytes); });
    } catch (...) {
      rows->drop_expected();
      throw;
    }
  };

  switch (kind) {
    case DbObject::DATABASE:
    case DbObject::SCHEMA: {
      // A MySQL database is its one schema.
      const std::string& db = kind == DbObject::DATABASE ? name : database;
      auto meta = model::meta::MetaSchema::create_with_names(db, name);
      adapter->fill_meta_object(*meta, true, true);
      // The rows are read while the tables' own CREATE texts are, a query a table each.
      if (rows && with_data) {
        std::vector<DumpTable> tables;
        for (const auto& table : meta->get_tables()) tables.push_back(dump_table(*table, name));
        rows->announce(tables, batch_bytes);
      }
      try {
        adapter->fill_declared_methods(meta->get_tables());
        write(stream, database_defaults(*adapter, *builder, name));
        dump_tables(name, *meta, meta->get_tables());
      } catch (...) {
        if (rows) rows->drop_expected();
        throw;
      }
      break;
    }
    case DbObject::TABLE: {
      auto meta = model::meta::MetaTable::create_with_names(database, schema, name);
      adapter->fill_meta_object(*meta, false, true);
      adapter->fill_declared_methods(*meta);
      dump_tables(schema, *meta, {meta});
      break;
    }
    case DbObject::VIEW: {
      auto meta = model::meta::MetaView::create_with_names(database, schema, name);
      adapter->fill_meta_object(*meta, false, true);
      dump_tables(schema, *meta, {});
      break;
    }
    default: {
      DumpWriter writer(stream, *builder, schema);
      // Each statement of the object's script (its SQL mode and time zone set around it) on its own.
      if (auto meta = dumped_meta(kind, database, schema, name)) {
        adapter->fill_meta_object(*meta, false, true);
        writer.statements(builder->create_statements(*meta, true));
        break;
      }
      const std::string source = object_source(kind, database, schema, name);
      if (!source.empty()) writer.statements({source});
      break;
    }
  }
  stream->flush();
}

}  // namespace orvandel::interface::mixin
