/*
 * Reads schemas, tables, columns and column values from the server for the builder's lists, and
 * chooses the icon of each list item. load_schemas and load_tables let default_database settle an
 * empty database name, then have the connection's adapter fill the objects they create. A failed
 * fill doesn't end either of them: load_schemas reports the first message beside its result,
 * load_tables drops it. Errors of load_values reach the caller.
 */
#include "interface/builder/entity_source.hpp"

#include <map>

#include <glibmm/error.h>

#include "interface/helpers/data_helper.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::interface::builder {

namespace {

// A connection without a server profile gives an empty name.
std::string initial_database(EntitySource::Connection& connection) {
  auto server = connection.get_server();
  return server ? server->get_initial() : std::string();
}

}  // namespace

std::string EntitySource::default_database(Connection& connection, const std::string& database) {
  return database.empty() ? initial_database(connection) : database;
}

// The first matching test decides, so an object that passes as a view gets the view icon even if
// it would pass as a table too.
const char* EntitySource::icon_name(const model::meta::MetaObject* object) {
  if (!object) return "orvandel-object-value";
  if (object->is_a<model::meta::MetaSchema>()) return "orvandel-object-schema";
  if (object->is_a<model::meta::MetaView>()) return "orvandel-object-view";
  if (object->is_a<model::meta::MetaTable>()) return "orvandel-object-table";
  if (object->is_a<model::meta::MetaColumn>()) return "orvandel-object-column";
  return "orvandel-object-others";
}

EntitySource::Schemas EntitySource::load_schemas(Connection& connection, const std::string& database,
                                                 bool other_databases) {
  Schemas result;
  const std::string current = default_database(connection, database);
  // This call stands outside the try blocks: without the schema list there is nothing to show, so
  // its error ends the function.
  for (const auto& name : helpers::DataHelper::list_table_schemas(connection, current)) {
    auto schema = model::meta::MetaSchema::create_with_names(current, name);
    try {
      fill_schema(connection, *schema);
    } catch (const Glib::Error& error) {
      if (result.fill_error.empty()) result.fill_error = error.what();
    }
    // The schema is added after the catch, so one whose fill failed still appears in the list.
    result.schemas.push_back(schema);
  }
  if (!other_databases) return result;
  // Every other database can be browsed too; each is read once the user opens it.
  std::map<std::string, std::string> others;
  // If this list fails, `others` stays empty and the schemas read so far are still returned.
  try {
    others = helpers::DataHelper::list_databases(connection);
  } catch (const Glib::Error& error) {
    if (result.fill_error.empty()) result.fill_error = error.what();
  }
  // The current database is left out because its schemas are in the result already. The map gives
  // the others in name order, one schema each.
  for (const auto& [name, schema] : others)
    if (name != current && !schema.empty())
      result.schemas.push_back(model::meta::MetaSchema::create_with_names(name, schema));
  return result;
}

// A schema that is filled already isn't read again, so repeated calls cost nothing; without an
// adapter the schema stays as it is.
void EntitySource::fill_schema(Connection& connection, model::meta::MetaSchema& schema) {
  auto adapter = connection.adapter();
  if (adapter && !schema.is_filled()) adapter->fill_meta_object(schema, false, true);
}

// The result has one table per entity, in the same order. A table that is joined to itself as a
// and b therefore gives two objects, each with its own columns and shown name.
std::vector<std::shared_ptr<model::meta::MetaTable>> EntitySource::load_tables(Connection& connection,
                                                                               const EntityMapping& entities,
                                                                               const std::string& current) {
  const std::string database = default_database(connection, current);
  auto adapter = connection.adapter();
  std::vector<std::shared_ptr<model::meta::MetaTable>> tables;
  for (const auto& entity : entities) {
    auto table = model::meta::MetaTable::create_with_names(database, entity.schema, entity.table);
    // Table "orders" with alias "o" is listed as "o", and without an alias as "orders".
    table->set_data_text(NODE_NAME, entity.shown_name());
    try {
      if (adapter) adapter->fill_meta_object(*table, false, true);
    } catch (const Glib::Error&) {
      // The list shows the entity with whatever columns were read.
    }
    tables.push_back(table);
  }
  return tables;
}

// The database goes in as given; an empty one isn't replaced by the initial database here. The
// list is empty when the connection offers no statement or builder, or when the read gives no
// model.
std::vector<std::string> EntitySource::load_values(Connection& connection, const std::string& database,
                                                   const std::string& schema, const std::string& entity,
                                                   const std::string& column, std::int32_t limit) {
  auto statement = connection.statement();
  auto builder = connection.builder();
  if (!statement || !builder) return {};
  const std::string sql =
      statement->show_content(database, schema, entity, builder->quote_id_names({column}, ""), "", "", 0, limit);
  auto rows = connection.execute_as_model(sql, 0);
  std::vector<std::string> values;
  if (!rows) return values;
  // A cell without text becomes an empty string, so the list keeps one value for each row read.
  for (guint row = 0; row < rows->get_n_rows(); ++row) values.emplace_back(rows->get_text_at(0, row).value_or(""));
  return values;
}

}  // namespace orvandel::interface::builder
