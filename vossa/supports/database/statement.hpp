/*
 * Gives dialect classes a complete set of overridable statement builders and the protected helpers
 * for putting names and values into them. Every operation has a body, so the class can be used as
 * it is through create(), and a dialect overrides only what it supports. Inside an override,
 * values go through escape() or literal() and names through quote(). Those helpers reach the
 * session through get_connection(), which can return null at any call, and take the dialect's
 * quote character from identifier_quote().
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "marnel/core/object.hpp"
#include "vossa/contracts/database/istatement.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database {

// The generic statement texts: most operations have none (the empty text); identifiers take double
// quotes. Dialects derive from it. A statement keeps a weak reference to its connection, which
// escapes its values (by the session's rules while it is open).
class Statement : public model::core::Object, public contracts::database::IStatement {
  // class_info(), defined in the .cpp, has no other declaration in this class, so the macro has to
  // stay for that definition to compile.
  ORVANDEL_OBJECT_CLASS
public:
  // A statement of `connection`; null, with a critical message, for a null connection.
  static std::shared_ptr<Statement> create(const std::shared_ptr<contracts::database::IConnection>& connection);

  std::string build_connection_string(const model::setting::Server& server) override;
  // Default arguments follow the type the call is made through, not the object behind it. A
  // dialect that overrides one of these methods does not inherit "= nullptr" for calls through its
  // own type and has to repeat it.
  std::string show_databases(int* column = nullptr) override;
  std::string active_database() override;
  std::string change_database(const std::string& database) override;
  std::string show_tables(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_views(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string build_explain(const std::string& statement, const std::string& format) override;
  std::string build_analyze(const std::string& statement, const std::string& format) override;
  std::string show_table_spaces(const std::string& database, int* column = nullptr) override;
  std::string show_table_schemas(const std::string& database, int* column = nullptr) override;
  std::string show_checks(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_excludes(const std::string& database, const std::string& user_schema,
                            int* column = nullptr) override;
  std::string show_foreigns(const std::string& database, const std::string& user_schema,
                            int* column = nullptr) override;
  std::string show_rules(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_uniques(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_indexes(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_triggers(const std::string& database, const std::string& user_schema,
                            int* column = nullptr) override;
  std::string show_functions(const std::string& database, const std::string& user_schema,
                             int* column = nullptr) override;
  std::string show_procedures(const std::string& database, const std::string& user_schema,
                              int* column = nullptr) override;
  std::string call_function(const std::string& database, const std::string& user_schema, const std::string& function,
                            const std::string& parameters) override;
  std::string call_procedure(const std::string& database, const std::string& user_schema, const std::string& procedure,
                             const std::string& parameters) override;
  std::string show_source(DbObject kind, const std::string& database, const std::string& user_schema,
                          const std::string& name, int* column = nullptr) override;
  std::string show_structure(const std::string& database, const std::string& user_schema, const std::string& table,
                             int* column = nullptr) override;
  // The offset has 64 bits and so can pass the 2147483647 that the limit stops at; building the
  // text with a 32-bit offset would cut it short. Both are signed, so an override has to decide
  // what a negative value means.
  std::string show_content(const std::string& database, const std::string& user_schema, const std::string& table,
                           const std::string& columns, const std::string& where, const std::string& order,
                           std::int64_t offset, std::int32_t limit) override;
  std::string show_users(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_roles(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_user_detail(const std::string& database, const std::string& user_schema,
                               const std::string& username) override;
  std::string show_role_detail(const std::string& database, const std::string& user_schema,
                               const std::string& rolename) override;
  std::string show_user_rights(const std::string& database, const std::string& user_schema,
                               const std::string& username) override;
  std::string show_role_rights(const std::string& database, const std::string& user_schema,
                               const std::string& rolename) override;
  // All the arguments of the grant and revoke methods are strings of the same type, so the
  // compiler does not notice two of them swapped. Keep the order database, schema, account,
  // object, rights in overrides and calls.
  std::string grant_user_rights(const std::string& database, const std::string& user_schema,
                                const std::string& username, const std::string& object,
                                const std::string& rights) override;
  std::string revoke_user_rights(const std::string& database, const std::string& user_schema,
                                 const std::string& username, const std::string& object,
                                 const std::string& rights) override;
  std::string grant_role_rights(const std::string& database, const std::string& user_schema,
                                const std::string& username, const std::string& object,
                                const std::string& rights) override;
  std::string revoke_role_rights(const std::string& database, const std::string& user_schema,
                                 const std::string& username, const std::string& object,
                                 const std::string& rights) override;
  // Two outputs instead of the usual one, both optional: an override has to test each pointer
  // before it writes to it.
  std::string show_privileges(int* name_column = nullptr, int* context_column = nullptr) override;
  std::string flush_privileges() override;
  std::string show_effected(const std::string& database, const std::string& user_schema, const std::string& table,
                            const std::string& where) override;
  std::string show_relations(const std::string& database, const std::string& user_schema,
                             const std::string& table) override;
  std::string rename_object(DbObject kind, const std::string& database, const std::string& user_schema,
                            const std::string& old_name, const std::string& new_name) override;
  std::string drop_object(DbObject kind, const std::string& database, const std::string& user_schema,
                          const std::string& object_name, const std::string& object_target) override;
  std::string empty_table(const std::string& database, const std::string& user_schema,
                          const std::string& object_name) override;
  std::string transaction(const std::string& name) override;
  std::string rollback(const std::string& name) override;
  std::string commit(const std::string& name) override;
  std::string build_sql_view(const std::string& user_schema, const std::string& view_name,
                             const std::string& statements) override;
  // The kind is a plain integer, not a DbObject as in show_source() or drop_object(), so the type
  // does not limit its values.
  std::string parse_expression(int kind, const std::string& expression) override;
  // Leaving out the last argument means the value is not marked as a number. Calls through the
  // interface take the interface's default, so the two have to agree.
  std::string parse_condition(const std::string& column, const std::string& operation, const std::string& value,
                              bool number = false) override;
  std::string quote_column(const std::string& column) override;

protected:
  // Takes the weak pointer without a check; the test for null is in create() alone. A derived
  // class built on an empty pointer still works, but escapes by the default rules and reports no
  // active database.
  explicit Statement(std::weak_ptr<contracts::database::IConnection> connection);

  // Null once the last owner has let go of the connection. Keep the result in a local for as long
  // as it is used: a second call may return null although the first did not.
  std::shared_ptr<contracts::database::IConnection> get_connection() const { return m_connection.lock(); }
  // `text` as the content of a string literal, through the connection (the same rules without one).
  std::string escape(std::string_view text) const;
  // `text` as a string literal.
  std::string literal(std::string_view text) const { return "'" + escape(text) + "'"; }
  // `name` quoted as an identifier of the dialect.
  std::string quote(std::string_view name) const;
  // The single character a dialect overrides to change how quote(), parse_expression() and
  // quote_column() write names. It opens and closes the name, so a dialect with two different
  // brackets needs more than this override.
  virtual char identifier_quote() const { return '"'; }

private:
  // Weak, so that a statement kept by a caller does not hold the connection open, and a connection
  // that owns its statement forms no cycle with it. Read it through get_connection().
  std::weak_ptr<contracts::database::IConnection> m_connection;
};

}  // namespace orvandel::vossa::supports::database
