#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvandel::model::meta {
class MetaObject;
class MetaSchema;
class MetaTable;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::builder {

// One entity of a FROM clause: its text as shown, its schema and table, and its alias (empty for
// none). The columns of the other clauses are qualified by the alias, or by the table name.
struct EntityAlias {
  std::string text;
  std::string schema;
  std::string table;
  std::string alias;

  const std::string& shown_name() const { return alias.empty() ? table : alias; }
};
using EntityMapping = std::vector<EntityAlias>;

// What the builder's lists are made of, read from the server. Every function here talks to the
// server synchronously: callers run them on the connection's worker (run_async) and build their
// lists from the result on the main loop.
class EntitySource {
public:
  using Connection = vossa::contracts::database::IConnection;

  struct Schemas {
    std::vector<std::shared_ptr<orvandel::model::meta::MetaSchema>> schemas;
    // The message of the first failed fill; what the failed fill read is kept.
    std::string fill_error;
  };

  // The database whose names go in unqualified: `database`, or the profile's initial one.
  static std::string default_database(Connection& connection, const std::string& database);

  // The object data key of the name under which a list shows and qualifies an object.
  static constexpr const char* NODE_NAME = "node-name";

  EntitySource() = delete;

  // The icon of a list item by its kind; a plain value (no object) has the value icon.
  static const char* icon_name(const orvandel::model::meta::MetaObject* object);

  // The schemas of `database` (the profile's initial one when empty), each filled with its tables
  // and views; with `other_databases`, followed by one unfilled schema for each other database of
  // the server (filled with fill_schema when the user opens it). A failed schema list is the
  // connection's Glib::Error.
  static Schemas load_schemas(Connection& connection, const std::string& database, bool other_databases);
  // Reads a schema's tables and views into it.
  static void fill_schema(Connection& connection, orvandel::model::meta::MetaSchema& schema);
  // One new table object per entity (database: `database`, or the profile's initial one), named for
  // the list by its alias, filled with its columns; failed fills leave what they read.
  static std::vector<std::shared_ptr<orvandel::model::meta::MetaTable>> load_tables(Connection& connection,
                                                                                    const EntityMapping& entities,
                                                                                    const std::string& database = "");
  // The first value of each row of a read of one column, as text, at most `limit` rows.
  static std::vector<std::string> load_values(Connection& connection, const std::string& database,
                                              const std::string& schema, const std::string& entity,
                                              const std::string& column, std::int32_t limit);
};

}  // namespace orvandel::interface::builder
