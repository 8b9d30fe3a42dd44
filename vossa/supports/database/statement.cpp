/*
 * Builds SQL text for a connection and returns it as strings; nothing here sends a statement to
 * the server. Fixed or assembled texts exist for EXPLAIN, ANALYZE, transaction control and CREATE
 * VIEW, while the listing, rights and object methods return an empty text that a derived class
 * replaces. Values pass through escape(), which asks the connection while it lives and falls back
 * to SqlText afterwards. Filter input goes to FilterParser, which gets escape() as a callback and,
 * where names are quoted, the character from the virtual identifier_quote(), so a derived class
 * changes the result without repeating the parsing.
 */
#include "vossa/supports/database/statement.hpp"

#include <glib.h>

#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/connection_string.hpp"
#include "vossa/supports/database/filter_parser.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database {

const model::core::ClassInfo& Statement::class_info() {
  // A function-local static is built on the first call, once even when several threads arrive
  // together, so every caller gets a reference to the same object.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<Statement>("OrvandelVossaSupportsDatabaseStatement").build();
  return info;
}

Statement::Statement(std::weak_ptr<contracts::database::IConnection> connection)
    : m_connection(std::move(connection)) {}

std::shared_ptr<Statement> Statement::create(const std::shared_ptr<contracts::database::IConnection>& connection) {
  if (!connection) {
    // The GLib function is called directly instead of through g_return_val_if_fail, so the null
    // test stays in builds that define G_DISABLE_CHECKS. It logs a critical message, which ends
    // the process only where criticals are made fatal.
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "connection != NULL");
    return nullptr;
  }
  // make_shared cannot reach the protected constructor, hence the plain new. The shared pointer
  // turns into a weak one on the way in, so a statement does not prolong the life of its
  // connection.
  return std::shared_ptr<Statement>(new Statement(connection));
}

std::string Statement::escape(std::string_view text) const {
  // The lock is taken once and kept in a local: the connection may be destroyed between two calls,
  // but not while this one uses it. Without a connection the default-mode rules apply, where it's
  // becomes it\'s. The result has no surrounding quotes; literal() adds them.
  auto connection = get_connection();
  return connection ? connection->escape_string(text) : SqlText::escape_string(text);
}

std::string Statement::quote(std::string_view name) const {
  // The quote character is asked for on each call, so an override takes effect here. With the
  // default double quote, the name a"b becomes "a""b".
  return SqlText::quote_identifier(name, identifier_quote());
}

// Works from the server passed in alone; the statement's own connection is not consulted, so it
// may already be gone.
std::string Statement::build_connection_string(const model::setting::Server& server) {
  return ConnectionString::build_generic(server);
}

std::string Statement::show_databases(int* column) {
  // The column index is an optional output: null is skipped, and otherwise it is written even
  // though the text is empty, so the caller's variable always holds a value. The other listing
  // methods below keep the same rule.
  if (column) *column = 0;
  return "";
}

// No query runs: the name comes from the server object the connection holds. An expired connection
// and a connection without a server both end in the empty string, so the caller cannot tell these
// cases from an empty name.
std::string Statement::active_database() {
  auto connection = get_connection();
  auto server = connection ? connection->get_server() : nullptr;
  return server ? server->get_initial() : std::string();
}

std::string Statement::change_database(const std::string& database) { return ""; }

std::string Statement::show_tables(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_views(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::build_explain(const std::string& statement, const std::string& format) {
  // The semicolon is added whatever the statement ends with, so pass it without one: "SELECT 1"
  // gives "EXPLAIN SELECT 1;". The format is not read here, so every value gives the same text.
  return "EXPLAIN " + statement + ";";
}

std::string Statement::build_analyze(const std::string& statement, const std::string& format) {
  return "ANALYZE " + statement + ";";
}

std::string Statement::show_table_spaces(const std::string& database, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_table_schemas(const std::string& database, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_checks(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_excludes(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_foreigns(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_rules(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_uniques(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_indexes(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_triggers(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_functions(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_procedures(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::call_function(const std::string& database, const std::string& user_schema,
                                     const std::string& function, const std::string& parameters) {
  return "";
}

std::string Statement::call_procedure(const std::string& database, const std::string& user_schema,
                                      const std::string& procedure, const std::string& parameters) {
  return "";
}

// The kind is not looked at, so every object kind gets the same answer; a dialect that supports
// only some kinds has to tell them apart in its override.
std::string Statement::show_source(DbObject kind, const std::string& database, const std::string& user_schema,
                                   const std::string& name, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_structure(const std::string& database, const std::string& user_schema,
                                      const std::string& table, int* column) {
  if (column) *column = 0;
  return "";
}

// Unlike the listing methods this one has no column output. The filter, order and paging arguments
// are not read, so an override has to put all of them into its text itself.
std::string Statement::show_content(const std::string& database, const std::string& user_schema,
                                    const std::string& table, const std::string& columns, const std::string& where,
                                    const std::string& order, std::int64_t offset, std::int32_t limit) {
  return "";
}

std::string Statement::show_users(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_roles(const std::string& database, const std::string& user_schema, int* column) {
  if (column) *column = 0;
  return "";
}

std::string Statement::show_user_detail(const std::string& database, const std::string& user_schema,
                                        const std::string& username) {
  return "";
}

std::string Statement::show_role_detail(const std::string& database, const std::string& user_schema,
                                        const std::string& rolename) {
  return "";
}

std::string Statement::show_user_rights(const std::string& database, const std::string& user_schema,
                                        const std::string& username) {
  return "";
}

std::string Statement::show_role_rights(const std::string& database, const std::string& user_schema,
                                        const std::string& rolename) {
  return "";
}

std::string Statement::grant_user_rights(const std::string& database, const std::string& user_schema,
                                         const std::string& username, const std::string& object,
                                         const std::string& rights) {
  return "";
}

std::string Statement::revoke_user_rights(const std::string& database, const std::string& user_schema,
                                          const std::string& username, const std::string& object,
                                          const std::string& rights) {
  return "";
}

std::string Statement::grant_role_rights(const std::string& database, const std::string& user_schema,
                                         const std::string& username, const std::string& object,
                                         const std::string& rights) {
  return "";
}

std::string Statement::revoke_role_rights(const std::string& database, const std::string& user_schema,
                                          const std::string& username, const std::string& object,
                                          const std::string& rights) {
  return "";
}

// The two outputs are independent, and either may be null. When both are given they both receive
// 0, so they point at the same column until an override sets them apart.
std::string Statement::show_privileges(int* name_column, int* context_column) {
  if (name_column) *name_column = 0;
  if (context_column) *context_column = 0;
  return "";
}

std::string Statement::flush_privileges() { return ""; }

std::string Statement::show_effected(const std::string& database, const std::string& user_schema,
                                     const std::string& table, const std::string& where) {
  return "";
}

std::string Statement::show_relations(const std::string& database, const std::string& user_schema,
                                      const std::string& table) {
  return "";
}

// Neither name is checked or quoted here, as no text is made; an override that builds one has to
// pass both through quote().
std::string Statement::rename_object(DbObject kind, const std::string& database, const std::string& user_schema,
                                     const std::string& old_name, const std::string& new_name) {
  return "";
}

std::string Statement::drop_object(DbObject kind, const std::string& database, const std::string& user_schema,
                                   const std::string& object_name, const std::string& object_target) {
  return "";
}

std::string Statement::empty_table(const std::string& database, const std::string& user_schema,
                                   const std::string& object_name) {
  return "";
}

// The name does not reach the text, so transaction("a") and transaction("") are the same
// statement. Rollback and commit ignore it too, and therefore act on the session's current
// transaction as a whole.
std::string Statement::transaction(const std::string& name) { return "START TRANSACTION;"; }

std::string Statement::rollback(const std::string& name) { return "ROLLBACK;"; }

std::string Statement::commit(const std::string& name) { return "COMMIT;"; }

std::string Statement::build_sql_view(const std::string& user_schema, const std::string& view_name,
                                      const std::string& statements) {
  // Without a schema the qualifier is left out together with its dot; quoting the empty name would
  // put an empty identifier before the view. The body after AS is appended as it comes, without
  // escaping or a closing semicolon, so it has to be a complete query.
  if (user_schema.empty()) return "CREATE VIEW " + SqlText::quote_identifier(view_name) + " AS " + statements;
  return "CREATE VIEW " + SqlText::quote_identifier(user_schema) + "." + SqlText::quote_identifier(view_name) + " AS " +
         statements;
}

std::string Statement::parse_expression(int kind, const std::string& expression) {
  // The callback lets the parser escape values by the session's rules without knowing the
  // connection. It captures this, so it may be called only while the statement lives. The kind is
  // not passed on and has no influence on the result.
  return FilterParser::parse(expression, identifier_quote(), [this](std::string_view text) { return escape(text); });
}

std::string Statement::parse_condition(const std::string& column, const std::string& operation,
                                       const std::string& value, bool number) {
  // No identifier quote is handed over, unlike in parse_expression() and quote_column(); the
  // column goes in just as the caller wrote it. The number flag is passed through unchanged, and
  // the value is not tested here to see whether it is numeric.
  return FilterParser::condition(
      column, operation, value, [this](std::string_view text) { return escape(text); }, number);
}

std::string Statement::quote_column(const std::string& column) {
  // Uses the same quote character as parse_expression(), so a column quoted here and one quoted
  // inside a parsed expression follow the same dialect.
  return FilterParser::quote_column(column, identifier_quote());
}

}  // namespace orvandel::vossa::supports::database
