/*
 * Fills a database for older servers with one three-column catalogue query, and turns role
 * relations and check constraints into steps that do nothing. The rest, schemas included, runs
 * through the inherited code, which calls these overrides.
 */
#include "vossa/supports/database/mysql/mysql_adapter_v5x.hpp"

#include <glib.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/mysql/catalogue_rows.hpp"

namespace orvandel::vossa::supports::database::mysql {

MySQLAdapterV5x::MySQLAdapterV5x(const std::shared_ptr<contracts::database::IConnection>& connection)
    : MySQLAdapterV8x(connection) {}

std::shared_ptr<MySQLAdapterV5x> MySQLAdapterV5x::create(
    const std::shared_ptr<contracts::database::IConnection>& connection) {
  if (!connection) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "connection != NULL");
    return nullptr;
  }
  return std::make_shared<MySQLAdapterV5x>(connection);
}

void MySQLAdapterV5x::fill_meta_database(model::meta::MetaDatabase& database, bool deep, bool detailed) {
  if (!database.is_filled()) {
    auto rows = query(
        "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
        "`information_schema`.`SCHEMATA` WHERE SCHEMA_NAME = " +
        literal(database.get_name()) + " ORDER BY SCHEMA_NAME ASC;");
    // This does not return, so row 0 exists below.
    if (rows.size() != 1) missing({}, database.get_name());
    database.set_attribute("CHARACTER", rows.text(1, 0));
    database.set_attribute("COLLATE", rows.text(2, 0));
    // The query has no column for these two, so they get fixed values under the keys the parent
    // class uses.
    database.set_attribute("ENCRYPTION", "false");
    database.set_attribute("READONLY", "false");
    database.append(database.get_name());
  }
  // Runs for a database filled earlier too; schemas already filled return at once.
  if (deep)
    for (const auto& schema : database.get_schemas())
      if (schema) fill_meta_schema(*schema, deep, detailed);
  database.set_filled(true);
}

void MySQLAdapterV5x::load_relation(model::meta::MetaRelation&) {}

void MySQLAdapterV5x::fill_checks(TableSet&) {}

std::string MySQLAdapterV5x::checks_query(const TableSet&) { return {}; }

// Two SQL expressions standing in for the visibility and expression columns, so the index query
// keeps its column positions: visible, no expression.
std::string MySQLAdapterV5x::index_extras() const { return "'YES', NULL"; }

}  // namespace orvandel::vossa::supports::database::mysql
