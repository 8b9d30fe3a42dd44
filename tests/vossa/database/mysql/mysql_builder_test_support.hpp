/*
 * Builds in-memory fixtures for exercising the SQL builder without a server. A test picks a
 * dialect by passing a version string to builder_for, fills a table from new_table through
 * add_column, and reads the resulting SQL with create_table. The pointer add_column returns lets a
 * test set further attributes before the script is generated.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"

// Tables and builders for the builder's unit tests.
namespace orvandel::tests::mysql_builder {

using model::meta::MetaColumn;
using model::meta::MetaTable;
using vossa::supports::database::mysql::MySQLBuilder;

inline std::shared_ptr<MySQLBuilder> builder_for(const std::string& version) {
  auto builder = std::make_shared<MySQLBuilder>();
  builder->set_server_version(version);
  return builder;
}

inline const char* const MARIADB = "10.11.6-MariaDB";
inline const char* const MYSQL = "8.0.36";

inline std::shared_ptr<MetaTable> new_table(const std::string& name = "t") {
  return MetaTable::create_with_names("shop", "shop", name);
}

inline std::shared_ptr<MetaColumn> add_column(MetaTable& table, const std::string& name, const std::string& type,
                                              long long length = 0, int code = 0) {
  auto column = table.new_column(name, code);
  column->set_raw_type(type);
  column->set_length(length);
  return column;
}

// The first statement of a table's script, one clause per line.
inline std::string create_table(const MySQLBuilder& builder, MetaTable& table) {
  // front() needs at least one statement, so the table must be one the builder produces a script
  // for.
  return builder.create_statements(table, true).front();
}

}  // namespace orvandel::tests::mysql_builder
