/*
 * Composes the SQL text for browsing and administering a MySQL or MariaDB server; running it is
 * left to the caller. Names pass through quote and values through literal or escape, while
 * arguments that are SQL already, such as column lists, conditions and rights, are inserted as
 * they stand and must be valid. Listing methods also report, through an optional pointer, the
 * zero-based result column to read. The mariadb property selects the dialect, so it has to be set
 * before statements are built. A kind of object with no statement yields empty text.
 */
#include "vossa/supports/database/mysql/mysql_statement.hpp"

#include <glib.h>

#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/connection_string.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

namespace {

// Callers that do not care for the column pass null, so the builders report through here and need
// no test of their own.
void set_column(int* column, int value) {
  if (column) *column = value;
}

}  // namespace

// Built once on first use and shared. Naming Statement as the base in the builder ties this
// class's description to that of its parent.
const model::core::ClassInfo& MySQLStatement::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<MySQLStatement, Statement>("OrvandelVossaSupportsDatabaseMySQLStatement")
          .property("mariadb", &MySQLStatement::get_mariadb, &MySQLStatement::set_mariadb)
          .build();
  return info;
}

// The base receives a weak reference, so a connection and the statement builder it hands out do
// not keep each other alive.
MySQLStatement::MySQLStatement(std::weak_ptr<contracts::database::IConnection> connection)
    : Statement(std::move(connection)) {}

// Null in gives null out after a critical log message; the caller has to test the result.
std::shared_ptr<MySQLStatement> MySQLStatement::create(
    const std::shared_ptr<contracts::database::IConnection>& connection) {
  if (!connection) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "connection != NULL");
    return nullptr;
  }
  return std::shared_ptr<MySQLStatement>(new MySQLStatement(connection));
}

// User and host become two separate literals: app@% is written 'app'@'%'. Quoted as a whole,
// 'app@%' would be read by the server as a user name that contains an at sign.
std::string MySQLStatement::account(const std::string& name) const {
  const auto [user, host] = SqlText::split_account(name);
  return literal(user) + "@" + literal(host);
}

// For MariaDB "auditor@" and "auditor" both give 'auditor', while "a@b" stays the one name 'a@b'.
// The emptiness test must come before back(), which is undefined on an empty string.
std::string MySQLStatement::role(const std::string& name) const {
  // MariaDB's roles have no host: the whole name is the role's, "@" and all, but for the "@" of the
  // empty host that account lists write after it.
  if (m_mariadb) return literal(!name.empty() && name.back() == '@' ? name.substr(0, name.size() - 1) : name);
  // In MySQL a role is stored as an account with user and host, so it is written like one.
  return account(name);
}

// Without a schema the name stands alone and the server looks it up in the current database; an
// empty quoted schema before the dot would be an error.
std::string MySQLStatement::qualified(const std::string& schema, const std::string& name) const {
  if (schema.empty()) return quote(name);
  return quote(schema) + "." + quote(name);
}

// The type goes in unescaped, so it must be one of the catalogue's own constants, as the callers
// here pass. The database is compared with CONSTRAINT_SCHEMA because the two are the same thing in
// MySQL.
std::string MySQLStatement::constraint_names(const std::string& database, const char* type) const {
  return "select CONSTRAINT_NAME from INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '" +
         escape(database) + "' AND CONSTRAINT_TYPE = '" + type + "';";
}

std::string MySQLStatement::build_connection_string(const model::setting::Server& server) {
  return ConnectionString::build_mysql(server);
}

// The server lists just the databases that the account may see, unless it holds the SHOW DATABASES
// privilege.
std::string MySQLStatement::show_databases(int* column) {
  set_column(column, 0);
  return "SHOW DATABASES;";
}

// The result is NULL while the session has no default database.
std::string MySQLStatement::active_database() { return "SELECT DATABASE();"; }

std::string MySQLStatement::change_database(const std::string& database) { return "USE " + quote(database) + ";"; }

// The database alone selects the rows and user_schema is not consulted, as a MySQL database is its
// own schema. The same holds for the other listings that filter by database.
std::string MySQLStatement::show_tables(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  // MariaDB's system-versioned tables are tables too.
  const char* type =
      m_mariadb ? "' AND table_type IN ('BASE TABLE', 'SYSTEM VERSIONED') " : "' AND table_type LIKE '%TABLE%' ";
  // The chosen type text begins with the quote that closes the schema literal opened here. MariaDB
  // needs its own list because 'SYSTEM VERSIONED' does not contain the word TABLE and the LIKE
  // pattern would miss it.
  return "SELECT table_name, table_schema, engine FROM information_schema.tables WHERE table_schema = '" +
         escape(database) + type + "ORDER BY table_name;";
}

std::string MySQLStatement::show_views(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  // The pattern takes in 'SYSTEM VIEW' besides 'VIEW', so the views of information_schema itself
  // are listed too.
  return "SELECT table_name, table_schema, engine FROM information_schema.tables WHERE table_schema = '" +
         escape(database) + "' AND table_type LIKE '%VIEW%' ORDER BY table_name;";
}

// The statement should come without its final semicolon, since one is added. With the format JSON,
// SELECT 1 becomes EXPLAIN FORMAT=JSON SELECT 1;
std::string MySQLStatement::build_explain(const std::string& statement, const std::string& format) {
  if (format.empty()) return "EXPLAIN " + statement + ";";
  return "EXPLAIN FORMAT=" + format + " " + statement + ";";
}

// Unlike build_explain, this makes the server execute the statement to measure it: on MariaDB,
// analysing an UPDATE changes the rows.
std::string MySQLStatement::build_analyze(const std::string& statement, const std::string& format) {
  // MariaDB runs the statement under ANALYZE; EXPLAIN ANALYZE is MySQL 8's.
  const char* head = m_mariadb ? "ANALYZE " : "EXPLAIN ANALYZE ";
  if (format.empty()) return head + statement + ";";
  // The parentheses join "FORMAT=" to a std::string first; head and the literal are both plain
  // character pointers, which cannot be added to each other.
  return head + ("FORMAT=" + format) + " " + statement + ";";
}

// No catalogue is asked: the query echoes the database name as a single row, so a caller can treat
// it like the other listings.
std::string MySQLStatement::show_table_spaces(const std::string& database, int* column) {
  set_column(column, 0);
  return "SELECT " + literal(database) + " as name;";
}

// As a database has exactly one schema, itself, its own name is the complete answer.
std::string MySQLStatement::show_table_schemas(const std::string& database, int* column) {
  set_column(column, 0);
  return "SELECT " + literal(database) + " as name;";
}

std::string MySQLStatement::show_checks(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  return constraint_names(database, "CHECK");
}

std::string MySQLStatement::show_foreigns(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  return constraint_names(database, "FOREIGN KEY");
}

std::string MySQLStatement::show_uniques(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  return constraint_names(database, "UNIQUE");
}

// Index names are unique only within a table, so the table name is put in front, as in
// orders.PRIMARY. STATISTICS has a row per indexed column, and DISTINCT turns the two rows of a
// two-column index into one.
std::string MySQLStatement::show_indexes(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  return "SELECT DISTINCT CONCAT(TABLE_NAME, '.', INDEX_NAME) FROM INFORMATION_SCHEMA.STATISTICS  WHERE "
         "table_schema = '" +
         escape(database) + "';";
}

std::string MySQLStatement::show_triggers(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  return "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" + escape(database) + "';";
}

std::string MySQLStatement::show_functions(const std::string& database, const std::string& user_schema, int* column) {
  // SHOW FUNCTION STATUS puts Db in column 0 and Name in column 1, so the name is not first as it
  // is in the catalogue queries. The procedure listing has the same layout.
  set_column(column, 1);
  return "SHOW FUNCTION STATUS WHERE Db = '" + escape(database) + "'";
}

std::string MySQLStatement::show_procedures(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 1);
  return "SHOW PROCEDURE STATUS WHERE Db = '" + escape(database) + "'";
}

// The parameters must bring their own parentheses: shop, total and "(1, 2)" give, quoting aside,
// SELECT shop.total(1, 2); and a function without arguments still needs "()".
std::string MySQLStatement::call_function(const std::string& database, const std::string& user_schema,
                                          const std::string& function, const std::string& parameters) {
  return "SELECT " + quote(user_schema) + "." + quote(function) + parameters + ";";
}

// Parameters follow the same rule as in call_function, but a procedure is invoked with CALL
// because it cannot stand in a SELECT.
std::string MySQLStatement::call_procedure(const std::string& database, const std::string& user_schema,
                                           const std::string& procedure, const std::string& parameters) {
  return "CALL " + quote(user_schema) + "." + quote(procedure) + parameters + ";";
}

// The column reported is where the CREATE text stands, and it moves with the kind: triggers and
// routines have sql_mode between name and text, and events have time_zone as well, which puts
// theirs at index 3.
std::string MySQLStatement::show_source(DbObject kind, const std::string& database, const std::string& user_schema,
                                        const std::string& name, int* column) {
  // Each case that leaves the switch by break must set this, because it is appended to a string
  // below and a null pointer there would be undefined behaviour.
  const char* what = nullptr;
  int at = 1;
  switch (kind) {
    case DbObject::EVENT: what = "EVENT", at = 3; break;
    case DbObject::FUNCTION: what = "FUNCTION", at = 2; break;
    case DbObject::PROCEDURE: what = "PROCEDURE", at = 2; break;
    case DbObject::TABLE: what = "TABLE", at = 1; break;
    case DbObject::TRIGGER: what = "TRIGGER", at = 2; break;
    case DbObject::VIEW: what = "VIEW", at = 1; break;
    // An account's CREATE USER text stands in the first column.
    case DbObject::USER: set_column(column, 0); return "SHOW CREATE USER " + account(name) + ";";
    default: set_column(column, 1); return "";
  }
  set_column(column, at);
  return std::string("SHOW CREATE ") + what + " " + quote(user_schema) + "." + quote(name) + ";";
}

// FULL adds collation, privileges and comment to the usual column description; the column's name
// remains at index 0.
std::string MySQLStatement::show_structure(const std::string& database, const std::string& user_schema,
                                           const std::string& table, int* column) {
  set_column(column, 0);
  return "SHOW FULL COLUMNS FROM " + quote(user_schema) + "." + quote(table) + ";";
}

// Clauses are appended in the order SQL demands, each ending in a space that separates it from the
// next. Columns, condition and order are SQL text, given without the words WHERE and ORDER BY.
std::string MySQLStatement::show_content(const std::string& database, const std::string& user_schema,
                                         const std::string& table, const std::string& columns, const std::string& where,
                                         const std::string& order, std::int64_t offset, std::int32_t limit) {
  std::string text = "SELECT " + columns + " FROM " + quote(user_schema) + "." + quote(table) + " ";
  if (!where.empty()) text += "WHERE " + where + " ";
  if (!order.empty()) text += "ORDER BY " + order + " ";
  // A limit of 50 with offset 100 reads rows 101 to 150. With a limit of zero or less there is no
  // LIMIT clause and the offset is ignored.
  if (limit > 0) text += "LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset) + ";";
  return text;
}

// MariaDB marks roles with is_role. The MySQL query instead tells accounts apart by their
// authentication string, which is empty for a newly created role; IFNULL makes a missing string
// count as length 0.
std::string MySQLStatement::show_users(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  if (m_mariadb) return "SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` WHERE `is_role` = 'N';";
  return "SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` WHERE 0 < "
         "IFNULL(LENGTH(authentication_string), 0);";
}

// Complements show_users: the MySQL tests 0 < length and 0 = length put a row in exactly one list,
// so an account with an empty authentication string appears here. MariaDB roles come back without
// a host, a form that role accepts.
std::string MySQLStatement::show_roles(const std::string& database, const std::string& user_schema, int* column) {
  set_column(column, 0);
  if (m_mariadb) return "SELECT `user` username FROM `mysql`.`user` WHERE `is_role` = 'Y';";
  return "SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` WHERE 0 = "
         "IFNULL(LENGTH(authentication_string), 0);";
}

// Both dialects return the same columns in the same order, so one reader serves both. On MariaDB a
// lifetime of -1 becomes NULL, and a missing account_locked entry yields N because a NULL test
// takes the else branch of IF.
std::string MySQLStatement::show_user_detail(const std::string& database, const std::string& user_schema,
                                             const std::string& username) {
  const auto [user, host] = SqlText::split_account(username);
  if (m_mariadb) {
    // The lifetime, last change and lock live in the JSON of mysql.global_priv; they come out in
    // the forms of the MySQL columns (NULL for the default lifetime, a time stamp, Y or N).
    return "SELECT u.`Host`, u.`User`, u.`authentication_string`, u.`plugin`, u.`ssl_type`, u.`ssl_cipher`, "
           "u.`x509_issuer`, u.`x509_subject`, u.`max_questions`, u.`max_updates`, u.`max_connections`, "
           "u.`max_user_connections`, NULLIF(JSON_VALUE(g.`Priv`, '$.password_lifetime'), '-1') password_lifetime, "
           "u.`password_expired`, FROM_UNIXTIME(JSON_VALUE(g.`Priv`, '$.password_last_changed')) "
           "password_last_changed, IF(JSON_VALUE(g.`Priv`, '$.account_locked') IN ('1', 'true'), 'Y', 'N') "
           "account_locked "
           "FROM mysql.user u JOIN mysql.global_priv g ON g.`Host` = u.`Host` AND g.`User` = u.`User` "
           "WHERE u.HOST = '" +
           escape(host) + "' AND u.USER='" + escape(user) + "';";
  }
  return "SELECT `Host`, `User`, `authentication_string`, `plugin`, `ssl_type`, `ssl_cipher`, `x509_issuer`, "
         "`x509_subject`, `max_questions`, `max_updates`, `max_connections`, `max_user_connections`, "
         "`password_lifetime`, `password_expired`, `password_last_changed`, `account_locked` FROM mysql.user WHERE "
         "HOST = '" +
         escape(host) + "' AND USER='" + escape(user) + "';";
}

// A MariaDB role name without an at sign is looked up by user and is_role, leaving the split host
// aside. A name such as "auditor@" takes the general query, where its empty host matches the one
// stored for the role.
std::string MySQLStatement::show_role_detail(const std::string& database, const std::string& user_schema,
                                             const std::string& rolename) {
  const auto [user, host] = SqlText::split_account(rolename);
  if (m_mariadb && rolename.find('@') == std::string::npos)
    return "SELECT `Host`, `User` FROM mysql.user WHERE `is_role` = 'Y' AND USER='" + escape(user) + "';";
  return "SELECT `Host`, `User` FROM mysql.user WHERE HOST = '" + escape(host) + "' AND USER='" + escape(user) + "';";
}

std::string MySQLStatement::show_user_rights(const std::string& database, const std::string& user_schema,
                                             const std::string& username) {
  return "SHOW GRANTS FOR " + account(username) + ";";
}

// Goes through role and not account, as MariaDB would otherwise be given a host for a role that
// has none.
std::string MySQLStatement::show_role_rights(const std::string& database, const std::string& user_schema,
                                             const std::string& rolename) {
  return "SHOW GRANTS FOR " + role(rolename) + ";";
}

// GRANT OPTION is granted by a trailing WITH clause, so it is taken out of the list. "SELECT,
// GRANT OPTION" becomes GRANT SELECT, USAGE ON ... WITH GRANT OPTION. USAGE means no privilege and
// keeps the commas valid, even when GRANT OPTION was the sole entry. The search is case-sensitive,
// so rights are expected in upper case.
std::string MySQLStatement::grant_user_rights(const std::string& database, const std::string& user_schema,
                                              const std::string& username, const std::string& object,
                                              const std::string& rights) {
  static const std::string grant_option = "GRANT OPTION";
  if (rights.find(grant_option) == std::string::npos)
    return "GRANT " + rights + " ON " + object + " TO " + account(username) + ";";
  std::string replaced = rights;
  // The search resumes 5 characters on, the length of the "USAGE" just written.
  for (auto at = replaced.find(grant_option); at != std::string::npos; at = replaced.find(grant_option, at + 5))
    replaced.replace(at, grant_option.size(), "USAGE");
  return "GRANT " + replaced + " ON " + object + " TO " + account(username) + " WITH GRANT OPTION;";
}

// No rewriting is needed here, because REVOKE accepts GRANT OPTION as an ordinary entry of its
// list.
std::string MySQLStatement::revoke_user_rights(const std::string& database, const std::string& user_schema,
                                               const std::string& username, const std::string& object,
                                               const std::string& rights) {
  return "REVOKE " + rights + " ON " + object + " FROM " + account(username) + ";";
}

// The first column names the privilege and the second tells the kinds of object it applies to.
std::string MySQLStatement::show_privileges(int* name_column, int* context_column) {
  set_column(name_column, 0);
  set_column(context_column, 1);
  return "SHOW PRIVILEGES;";
}

// Makes the server reread its grant tables, which matters after those tables were edited directly;
// GRANT and REVOKE take effect without it.
std::string MySQLStatement::flush_privileges() { return "FLUSH PRIVILEGES;"; }

// Counts the rows that a condition selects; an empty condition counts the whole table.
std::string MySQLStatement::show_effected(const std::string& database, const std::string& user_schema,
                                          const std::string& table, const std::string& where) {
  std::string text = "SELECT count(*) FROM " + quote(user_schema) + "." + quote(table);
  return where.empty() ? text + ";" : text + " WHERE " + where + ";";
}

// KEY_COLUMN_USAGE also holds primary and unique keys, whose REFERENCED columns are NULL, so a
// reader after foreign keys has to pass over those. A key of two columns gives two rows.
std::string MySQLStatement::show_relations(const std::string& database, const std::string& user_schema,
                                           const std::string& table) {
  return "SELECT COLUMN_NAME, CONSTRAINT_NAME, REFERENCED_COLUMN_NAME, REFERENCED_TABLE_NAME FROM "
         "information_schema.KEY_COLUMN_USAGE WHERE TABLE_NAME = '" +
         escape(table) + "' AND TABLE_SCHEMA = '" + escape(user_schema) + "';";
}

// RENAME TABLE serves views too. Both names get the same schema, so an object is never moved to
// another database. Empty text means that the kind cannot be renamed here and there is nothing to
// run.
std::string MySQLStatement::rename_object(DbObject kind, const std::string& database, const std::string& user_schema,
                                          const std::string& old_name, const std::string& new_name) {
  switch (kind) {
    case DbObject::TABLE:
    case DbObject::VIEW:
      return "RENAME TABLE " + qualified(user_schema, old_name) + " TO " + qualified(user_schema, new_name) + ";";
    case DbObject::USER: return "RENAME USER " + account(old_name) + " TO " + account(new_name) + ";";
    default: return "";
  }
}

// Most kinds use IF EXISTS, so dropping something already gone is no error. The target is read for
// an index alone, where it names the table that carries it.
std::string MySQLStatement::drop_object(DbObject kind, const std::string& database, const std::string& user_schema,
                                        const std::string& object_name, const std::string& object_target) {
  const std::string name = qualified(user_schema, object_name);
  switch (kind) {
    case DbObject::DATABASE: return "DROP DATABASE IF EXISTS " + quote(object_name) + ";";
    // A MySQL database is its own one schema.
    case DbObject::SCHEMA: return "DROP SCHEMA IF EXISTS " + quote(object_name) + ";";
    case DbObject::EVENT: return "DROP EVENT IF EXISTS " + name + ";";
    // A loadable function belongs to the server, not to a schema.
    case DbObject::EXTERNAL: return "DROP FUNCTION IF EXISTS " + quote(object_name) + ";";
    case DbObject::FUNCTION: return "DROP FUNCTION IF EXISTS " + name + ";";
    case DbObject::INDEX:
      // MySQL's DROP INDEX knows no IF EXISTS, so a missing index is reported as an error. The
      // table is required: idx_day on orders in shop gives, quoting aside, DROP INDEX idx_day ON
      // shop.orders;
      return "DROP INDEX " + quote(object_name) + " ON " + qualified(user_schema, object_target) + ";";
    case DbObject::PROCEDURE: return "DROP PROCEDURE IF EXISTS " + name + ";";
    case DbObject::ROLE: return "DROP ROLE IF EXISTS " + role(object_name) + ";";
    case DbObject::TABLE: return "DROP TABLE IF EXISTS " + name + ";";
    case DbObject::TRIGGER: return "DROP TRIGGER IF EXISTS " + name + ";";
    case DbObject::USER: return "DROP USER IF EXISTS " + account(object_name) + ";";
    case DbObject::VIEW: return "DROP VIEW IF EXISTS " + name + ";";
    default: return "";
  }
}

// TRUNCATE commits implicitly and cannot be rolled back. It fires no DELETE triggers, restarts the
// auto-increment counter, and InnoDB refuses it for a table that another table's foreign key
// refers to.
std::string MySQLStatement::empty_table(const std::string& database, const std::string& user_schema,
                                        const std::string& object_name) {
  return "TRUNCATE TABLE " + quote(user_schema) + "." + quote(object_name) + ";";
}

}  // namespace orvandel::vossa::supports::database::mysql
