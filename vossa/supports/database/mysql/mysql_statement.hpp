/*
 * Declares the MySQL and MariaDB side of the statement builder: callers pass names, filters and
 * rights, and get SQL text back as a string. A statement is made through the factory, after which
 * the connection sets the MariaDB flag, which has to happen before account or role texts are asked
 * for. The private helpers supply the shared pieces, namely accounts, roles, constraint queries
 * and schema-qualified names. Many methods take both a database and a user schema because they
 * override a common interface, although MySQL treats schema and database as one and the same
 * level.
 */
#pragma once

#include <memory>
#include <string>

#include "vossa/supports/database/statement.hpp"

namespace orvandel::vossa::supports::database::mysql {

// The statement texts of MySQL and MariaDB. Identifiers take backquotes (doubled inside), values
// are escaped string literals and accounts are written 'user'@'host'. Drops and renames of objects
// inside a schema name the schema, so that they cannot reach a same-named object of the current
// database. Where the MariaDB catalogue differs (accounts and roles), `mariadb` selects its form.
class MySQLStatement : public Statement {
  ORVANDEL_OBJECT_CLASS
public:
  // A statement of `connection`; null, with a critical message, for a null connection.
  static std::shared_ptr<MySQLStatement> create(const std::shared_ptr<contracts::database::IConnection>& connection);

  // Set by the connection after its version probe: the server is MariaDB.
  ORVANDEL_PROPERTY(bool, mariadb)

public:
  std::string build_connection_string(const model::setting::Server& server) override;
  // The column pointer is optional here and in the listings below, so an implementation has to
  // test it for null before writing. A default argument is chosen by the static type of the
  // caller's pointer, not by the override that runs, so keep these defaults equal to those of the
  // base class.
  std::string show_databases(int* column = nullptr) override;
  std::string active_database() override;
  // A change of database lasts for the whole session: later statements with unqualified names
  // resolve against the new one.
  std::string change_database(const std::string& database) override;
  std::string show_tables(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  // Tables and views share one namespace in MySQL, so a view cannot bear the name of a table in
  // the same database.
  std::string show_views(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string build_explain(const std::string& statement, const std::string& format) override;
  // Unlike a plain explain, analysing makes MySQL and MariaDB execute the statement, so its cost
  // is that of a real run.
  std::string build_analyze(const std::string& statement, const std::string& format) override;
  std::string show_table_spaces(const std::string& database, int* column = nullptr) override;
  std::string show_table_schemas(const std::string& database, int* column = nullptr) override;
  std::string show_checks(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_foreigns(const std::string& database, const std::string& user_schema,
                            int* column = nullptr) override;
  // MySQL backs a unique constraint with a unique index of the same name, so dropping the one
  // drops the other.
  std::string show_uniques(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_indexes(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_triggers(const std::string& database, const std::string& user_schema,
                            int* column = nullptr) override;
  std::string show_functions(const std::string& database, const std::string& user_schema,
                             int* column = nullptr) override;
  std::string show_procedures(const std::string& database, const std::string& user_schema,
                              int* column = nullptr) override;
  // Functions and procedures need separate texts: MySQL evaluates a stored function within an
  // expression, while a procedure is started with CALL. The arguments arrive as one string, not as
  // a list.
  std::string call_function(const std::string& database, const std::string& user_schema, const std::string& function,
                            const std::string& parameters) override;
  std::string call_procedure(const std::string& database, const std::string& user_schema, const std::string& procedure,
                             const std::string& parameters) override;
  std::string show_source(DbObject kind, const std::string& database, const std::string& user_schema,
                          const std::string& name, int* column = nullptr) override;
  std::string show_structure(const std::string& database, const std::string& user_schema, const std::string& table,
                             int* column = nullptr) override;
  // Without an ORDER BY the server promises no row order, so with an empty order two pages taken
  // at different offsets may repeat or miss rows.
  std::string show_content(const std::string& database, const std::string& user_schema, const std::string& table,
                           const std::string& columns, const std::string& where, const std::string& order,
                           std::int64_t offset, std::int32_t limit) override;
  std::string show_users(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_roles(const std::string& database, const std::string& user_schema, int* column = nullptr) override;
  std::string show_user_detail(const std::string& database, const std::string& user_schema,
                               const std::string& username) override;
  std::string show_role_detail(const std::string& database, const std::string& user_schema,
                               const std::string& rolename) override;
  // An account is user and host together: 'app'@'localhost' and 'app'@'%' are two accounts with
  // rights of their own.
  std::string show_user_rights(const std::string& database, const std::string& user_schema,
                               const std::string& username) override;
  std::string show_role_rights(const std::string& database, const std::string& user_schema,
                               const std::string& rolename) override;
  std::string grant_user_rights(const std::string& database, const std::string& user_schema,
                                const std::string& username, const std::string& object,
                                const std::string& rights) override;
  std::string revoke_user_rights(const std::string& database, const std::string& user_schema,
                                 const std::string& username, const std::string& object,
                                 const std::string& rights) override;
  // The two pointers are independent, and either may be null.
  std::string show_privileges(int* name_column = nullptr, int* context_column = nullptr) override;
  // GRANT and REVOKE take effect without a flush; the server needs one after its grant tables were
  // changed directly.
  std::string flush_privileges() override;
  std::string show_effected(const std::string& database, const std::string& user_schema, const std::string& table,
                            const std::string& where) override;
  std::string show_relations(const std::string& database, const std::string& user_schema,
                             const std::string& table) override;
  // MySQL can rename tables and views in one statement but has none that renames a stored
  // procedure, function or trigger, so the kind matters here.
  std::string rename_object(DbObject kind, const std::string& database, const std::string& user_schema,
                            const std::string& old_name, const std::string& new_name) override;
  // A name alone does not identify every kind: MySQL drops an index only together with its table,
  // whereas a trigger is found by schema and name. Dropping a table or view commits the open
  // transaction, so a rollback does not bring it back.
  std::string drop_object(DbObject kind, const std::string& database, const std::string& user_schema,
                          const std::string& object_name, const std::string& object_target) override;
  std::string empty_table(const std::string& database, const std::string& user_schema,
                          const std::string& object_name) override;

protected:
  // Protected, so outside code goes through create, and std::make_shared cannot reach it. The weak
  // pointer means that passing a connection here does not by itself extend its life.
  explicit MySQLStatement(std::weak_ptr<contracts::database::IConnection> connection);
  // With this quote doubled inside a name, a table called a`b is written `a``b`.
  char identifier_quote() const override { return '`'; }

private:
  // 'user'@'host' of an account name.
  std::string account(const std::string& name) const;
  // A role as MariaDB names it (no host) or as an account.
  std::string role(const std::string& name) const;
  // The query listing the constraints of one type in a database.
  std::string constraint_names(const std::string& database, const char* type) const;
  // `schema`.`name`, or `name` alone when the schema is empty.
  std::string qualified(const std::string& schema, const std::string& name) const;
};

}  // namespace orvandel::vossa::supports::database::mysql
