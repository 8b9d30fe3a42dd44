/*
 * Fills a DataHost with the databases, schemas, routines, tables, views and columns that a MySQL
 * or MariaDB server reports. Each step runs a catalogue query, turns its rows into MemberDetail
 * entries and appends them to the host. The routine and entity steps take (database, schema) pairs
 * and use the schema half in SQL and the database half to label entries. They ask the guard again
 * between queries and rows, so a false answer ends them early with the entries appended so far
 * left in place.
 */
#include "interface/intellisense/my_sql_collector.hpp"

#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "interface/intellisense/data_host.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"

namespace orvandel::interface::intellisense {

using vossa::contracts::database::DBStatus;

namespace {

// SQL NULL becomes an empty string; where the difference matters, null_at tells the two apart.
std::string text_at(const model::data::TableModel& rows, std::size_t column, guint row) {
  auto text = rows.get_text_at(column, row);
  return text ? std::string(*text) : std::string();
}

bool null_at(const model::data::TableModel& rows, std::size_t column, guint row) {
  return !rows.get_text_at(column, row).has_value();
}

}  // namespace

MySQLCollector::MySQLCollector(std::shared_ptr<VendorSetting> vendor) : CollectorBase(std::move(vendor)) {}

// The second half of each pair is the schema name, and the quotes are added here around the
// escaped text. No schemas would give "()", which MySQL rejects in an IN test, so the callers
// return early on an empty vector.
std::string MySQLCollector::schema_list(Connection& connection, const std::vector<SchemaName>& schemas) {
  std::string list = "(";
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    if (i) list += ",";
    list += "'" + connection.escape_string(schemas[i].second) + "'";
  }
  return list + ")";
}

std::vector<std::string> MySQLCollector::collect_databases(DataHost& data_host, Connection& connection) {
  std::vector<std::string> databases;
  // A connection that is not open gives an empty list and leaves the host's dialect untouched.
  if (connection.get_status() != DBStatus::Opened) return databases;
  data_host.set_dialect(vossa::supports::database::mysql::MySQLCatalogue::is_mariadb(connection.get_version())
                            ? DataHost::Dialect::MARIADB
                            : DataHost::Dialect::MYSQL);
  auto rows = connection.execute_as_model("SHOW DATABASES;");
  // A null model, as well as one without rows, ends in an empty list.
  for (guint r = 0; rows && r < rows->get_n_rows(); ++r) {
    std::string name = text_at(*rows, 0, r);
    data_host.append(MemberDetail::create_with_args(DataTarget::STRUCTURE, MemberType::DATABASE, 0, "", "", "", name,
                                                    "DATABASE", name, name));
    databases.push_back(std::move(name));
  }
  return databases;
}

// Needs no query, which is why the connection is unnamed; the result has exactly one element.
std::vector<std::string> MySQLCollector::collect_schemas(DataHost& data_host, Connection&,
                                                         const std::string& database) {
  // One schema per database, named like it.
  data_host.append(MemberDetail::create_with_args(DataTarget::STRUCTURE, MemberType::SCHEMA, 0, database, "", "",
                                                  database, "SCHEMA", database, database));
  return {database};
}

void MySQLCollector::collect_functions(DataHost& data_host, Connection& connection,
                                       const std::vector<SchemaName>& schemas) {
  if (schemas.empty() || !guard(data_host, connection)) return;
  const std::string in = schema_list(connection, schemas);
  auto routines = connection.execute_as_model(
      "SELECT r.ROUTINE_SCHEMA, r.ROUTINE_NAME, r.ROUTINE_TYPE, r.`ROUTINE_COMMENT` FROM information_schema.ROUTINES r "
      "WHERE DEFINER NOT LIKE '%mysql%' AND ROUTINE_SCHEMA IN " +
      in + " AND ROUTINE_TYPE IN ('FUNCTION', 'PROCEDURE') ORDER BY ROUTINE_SCHEMA ASC, ROUTINE_NAME ASC");
  // Without routines there is nothing to attach parameters to, so the second query is skipped.
  if (!routines || routines->get_n_rows() == 0 || !guard(data_host, connection)) return;
  // Ordering by position matters, because the parameter lists below are built by appending rows as
  // they come.
  auto parameters = connection.execute_as_model(
      "SELECT SPECIFIC_SCHEMA, SPECIFIC_NAME, ROUTINE_TYPE, PARAMETER_NAME, PARAMETER_MODE, DTD_IDENTIFIER "
      "FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA IN " +
      in + " ORDER BY SPECIFIC_SCHEMA ASC, SPECIFIC_NAME ASC, ORDINAL_POSITION ASC");

  // (schema, name, type) -> return type, parameter list
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<std::string, std::string>> signatures;
  for (guint r = 0; parameters && r < parameters->get_n_rows(); ++r) {
    // The index operator creates an empty pair on a routine's first row; later rows of the same
    // routine extend it.
    auto& [returns, list] =
        signatures[{text_at(*parameters, 0, r), text_at(*parameters, 1, r), text_at(*parameters, 2, r)}];
    // MySQL describes a function's return value as a parameter row whose name is NULL. The
    // trailing blank separates the type from the routine name put after it.
    if (null_at(*parameters, 3, r)) {
      returns = text_at(*parameters, 5, r) + " ";  // a function's return value
    } else {
      // Mode, name and type, with a comma after each parameter; the last comma is removed when the
      // signature is put together.
      list += text_at(*parameters, 4, r) + " " + text_at(*parameters, 3, r) + " " + text_at(*parameters, 5, r) + ",";
    }
  }

  // Leads from a schema back to its database. If a schema occurs twice, emplace keeps the first
  // database.
  std::map<std::string, std::string> database_of;
  for (const auto& [database, schema] : schemas) database_of.emplace(schema, database);
  for (guint r = 0; r < routines->get_n_rows(); ++r) {
    if (!guard(data_host, connection)) return;
    const std::string schema = text_at(*routines, 0, r);
    const std::string name = text_at(*routines, 1, r);
    const std::string type = text_at(*routines, 2, r);
    std::string signature = name + "(";
    // A function add_tax with a return row decimal(10,2) and one parameter row IN, price,
    // decimal(10,2) ends as "decimal(10,2) add_tax(IN price decimal(10,2))". A routine without
    // parameter rows, or a parameter query that gave no model, ends as "name()".
    if (auto it = signatures.find({schema, name, type}); it != signatures.end()) {
      std::string list = it->second.second;
      if (!list.empty() && list.back() == ',') list.pop_back();
      signature = it->second.first + signature + list;
    }
    signature += ")";
    // The query admits only the two types, so whatever is not FUNCTION is a procedure. The entity
    // stays empty, as a routine belongs to no table.
    data_host.append(MemberDetail::create_with_args(
        DataTarget::CUSTOMIZE, type == "FUNCTION" ? MemberType::FUNCTION : MemberType::PROCEDURE, 0,
        database_of[schema], schema, "", name, type, signature, text_at(*routines, 3, r)));
  }
}

void MySQLCollector::collect_entities(DataHost& data_host, Connection& connection,
                                      const std::vector<SchemaName>& schemas) {
  if (schemas.empty() || !guard(data_host, connection)) return;
  const std::string in = schema_list(connection, schemas);
  auto tables = connection.execute_as_model(
      "SELECT table_name, table_schema, table_type FROM information_schema.tables WHERE table_schema IN " + in +
      " AND (table_type LIKE '%TABLE%' OR table_type LIKE '%VIEW%') ORDER BY table_schema ASC, table_name ASC;");
  std::map<std::string, std::string> database_of;
  for (const auto& [database, schema] : schemas) database_of.emplace(schema, database);
  for (guint r = 0; tables && r < tables->get_n_rows(); ++r) {
    if (!guard(data_host, connection)) return;
    const std::string name = text_at(*tables, 0, r);
    const std::string schema = text_at(*tables, 1, r);
    const std::string type = text_at(*tables, 2, r);
    // The type text decides the category: "BASE TABLE" contains TABLE and becomes a table, while
    // "VIEW" and "SYSTEM VIEW" do not and become views.
    data_host.append(MemberDetail::create_with_args(
        DataTarget::STRUCTURE, type.find("TABLE") != std::string::npos ? MemberType::TABLE : MemberType::VIEW, 0,
        database_of[schema], schema, "", name, type, name, name));
  }
  // Tables are appended before their columns are queried; with no tables the column query is not
  // sent.
  if (!tables || tables->get_n_rows() == 0 || !guard(data_host, connection)) return;

  auto columns = connection.execute_as_model(
      "SELECT table_schema, table_name, column_name, column_type, column_comment FROM information_schema.columns "
      "WHERE table_schema IN " +
      in + " ORDER BY table_schema ASC, table_name ASC, ordinal_position ASC;");
  std::string last_schema, last_table;
  int index = 0;
  for (guint r = 0; columns && r < columns->get_n_rows(); ++r) {
    if (!guard(data_host, connection)) return;
    std::string schema = text_at(*columns, 0, r);
    std::string table = text_at(*columns, 1, r);
    // Numbering restarts when the schema or table changes, so orders(id, total) followed by
    // users(id) gives 0, 1, 0. This works only because the query sorts by schema and table first,
    // which keeps the columns of one table together, and then by position.
    if (schema != last_schema || table != last_table) {
      index = 0;
      last_schema = schema;
      last_table = table;
    }
    const std::string name = text_at(*columns, 2, r);
    const std::string type = text_at(*columns, 3, r);
    // Here the entity is the owning table, which keeps equal column names of different tables
    // apart in the key. The signature reads like "id int".
    data_host.append(MemberDetail::create_with_args(DataTarget::STRUCTURE, MemberType::COLUMN, index++,
                                                    database_of[schema], schema, table, name, type, name + " " + type,
                                                    text_at(*columns, 4, r)));
  }
}

}  // namespace orvandel::interface::intellisense
