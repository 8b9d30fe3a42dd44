#pragma once

#include <cstdint>
#include <string>

#include "marnel/meta/db_object.hpp"

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::vossa::contracts::database {

// A connection's source of dialect SQL texts. It never talks to the server: every operation returns
// a new text, and an empty text means the dialect has no statement for it. Identifiers that reach a
// text are quoted (the quote character doubled inside) and values are escaped string literals;
// only texts that are SQL by nature pass unchanged: a where condition, an order list, a column
// list, a parameter list, rights and grant objects, a statement to explain and a view's query.
//
// A listing operation writes into `column` (when given) the index of the result column that holds
// the names (for show_source: the column that holds the source text).
//
// Account names are user@host: the user is the text before the first "@", the host the text after
// it up to a second "@"; a name without "@" stands for the host "%".
class IStatement {
public:
  using DbObject = model::meta::DbObject;

  virtual ~IStatement() = default;

  // The text the provider opens the connection with (it carries the password: never log it).
  virtual std::string build_connection_string(const model::setting::Server& server) = 0;
  virtual std::string show_databases(int* column = nullptr) = 0;
  // A query whose scalar result is the session's current database.
  virtual std::string active_database() = 0;
  virtual std::string change_database(const std::string& database) = 0;
  virtual std::string show_tables(const std::string& database, const std::string& user_schema,
                                  int* column = nullptr) = 0;
  virtual std::string show_views(const std::string& database, const std::string& user_schema,
                                 int* column = nullptr) = 0;
  // `format` may be empty.
  virtual std::string build_explain(const std::string& statement, const std::string& format) = 0;
  virtual std::string build_analyze(const std::string& statement, const std::string& format) = 0;
  virtual std::string show_table_spaces(const std::string& database, int* column = nullptr) = 0;
  virtual std::string show_table_schemas(const std::string& database, int* column = nullptr) = 0;
  virtual std::string show_checks(const std::string& database, const std::string& user_schema,
                                  int* column = nullptr) = 0;
  virtual std::string show_excludes(const std::string& database, const std::string& user_schema,
                                    int* column = nullptr) = 0;
  virtual std::string show_foreigns(const std::string& database, const std::string& user_schema,
                                    int* column = nullptr) = 0;
  virtual std::string show_rules(const std::string& database, const std::string& user_schema,
                                 int* column = nullptr) = 0;
  virtual std::string show_uniques(const std::string& database, const std::string& user_schema,
                                   int* column = nullptr) = 0;
  virtual std::string show_indexes(const std::string& database, const std::string& user_schema,
                                   int* column = nullptr) = 0;
  virtual std::string show_triggers(const std::string& database, const std::string& user_schema,
                                    int* column = nullptr) = 0;
  virtual std::string show_functions(const std::string& database, const std::string& user_schema,
                                     int* column = nullptr) = 0;
  virtual std::string show_procedures(const std::string& database, const std::string& user_schema,
                                      int* column = nullptr) = 0;
  // `parameters` is the parenthesised argument list, as SQL.
  virtual std::string call_function(const std::string& database, const std::string& user_schema,
                                    const std::string& function, const std::string& parameters) = 0;
  virtual std::string call_procedure(const std::string& database, const std::string& user_schema,
                                     const std::string& procedure, const std::string& parameters) = 0;
  virtual std::string show_source(DbObject kind, const std::string& database, const std::string& user_schema,
                                  const std::string& name, int* column = nullptr) = 0;
  virtual std::string show_structure(const std::string& database, const std::string& user_schema,
                                     const std::string& table, int* column = nullptr) = 0;
  // One page of rows: `limit` 0 or less reads every row from `offset` on.
  virtual std::string show_content(const std::string& database, const std::string& user_schema,
                                   const std::string& table, const std::string& columns, const std::string& where,
                                   const std::string& order, std::int64_t offset, std::int32_t limit) = 0;
  virtual std::string show_users(const std::string& database, const std::string& user_schema,
                                 int* column = nullptr) = 0;
  virtual std::string show_roles(const std::string& database, const std::string& user_schema,
                                 int* column = nullptr) = 0;
  virtual std::string show_user_detail(const std::string& database, const std::string& user_schema,
                                       const std::string& username) = 0;
  virtual std::string show_role_detail(const std::string& database, const std::string& user_schema,
                                       const std::string& rolename) = 0;
  virtual std::string show_user_rights(const std::string& database, const std::string& user_schema,
                                       const std::string& username) = 0;
  virtual std::string show_role_rights(const std::string& database, const std::string& user_schema,
                                       const std::string& rolename) = 0;
  virtual std::string grant_user_rights(const std::string& database, const std::string& user_schema,
                                        const std::string& username, const std::string& object,
                                        const std::string& rights) = 0;
  virtual std::string revoke_user_rights(const std::string& database, const std::string& user_schema,
                                         const std::string& username, const std::string& object,
                                         const std::string& rights) = 0;
  virtual std::string grant_role_rights(const std::string& database, const std::string& user_schema,
                                        const std::string& username, const std::string& object,
                                        const std::string& rights) = 0;
  virtual std::string revoke_role_rights(const std::string& database, const std::string& user_schema,
                                         const std::string& username, const std::string& object,
                                         const std::string& rights) = 0;
  virtual std::string show_privileges(int* name_column = nullptr, int* context_column = nullptr) = 0;
  virtual std::string flush_privileges() = 0;
  // A row-count query; `where` may be empty.
  virtual std::string show_effected(const std::string& database, const std::string& user_schema,
                                    const std::string& table, const std::string& where) = 0;
  // The table's key columns with their constraint and the referenced column and table.
  virtual std::string show_relations(const std::string& database, const std::string& user_schema,
                                     const std::string& table) = 0;
  virtual std::string rename_object(DbObject kind, const std::string& database, const std::string& user_schema,
                                    const std::string& old_name, const std::string& new_name) = 0;
  // `object_target`: the table an index belongs to.
  virtual std::string drop_object(DbObject kind, const std::string& database, const std::string& user_schema,
                                  const std::string& object_name, const std::string& object_target) = 0;
  virtual std::string empty_table(const std::string& database, const std::string& user_schema,
                                  const std::string& object_name) = 0;
  virtual std::string transaction(const std::string& name) = 0;
  virtual std::string rollback(const std::string& name) = 0;
  virtual std::string commit(const std::string& name) = 0;
  // CREATE VIEW of `statements`; a one-part name when `user_schema` is empty; no final semicolon.
  virtual std::string build_sql_view(const std::string& user_schema, const std::string& view_name,
                                     const std::string& statements) = 0;
  // One condition, without WHERE, from "column<;>operator<;>value" (see FilterParser); `kind` is
  // not read.
  virtual std::string parse_expression(int kind, const std::string& expression) = 0;
  // The same condition for a column that is SQL already (a quoted name, or an aggregate of one);
  // with `number` (a column of numbers) a value that reads as a number goes in as one.
  virtual std::string parse_condition(const std::string& column, const std::string& operation, const std::string& value,
                                      bool number = false) = 0;
  // A column reference as a user typed it ("t.c"), quoted as parse_expression quotes its column.
  virtual std::string quote_column(const std::string& column) = 0;
};

}  // namespace orvandel::vossa::contracts::database
