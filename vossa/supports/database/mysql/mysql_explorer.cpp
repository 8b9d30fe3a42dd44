/*
 * Supplies the object lists of the explorer: for a kind of object it picks a catalogue query that
 * suits the server, runs it and puts translated titles on the result columns. The queries and
 * titles come from listing, which works from the version text and an escape function alone, while
 * load_objects does the server work. Titles are matched to columns by position, so a SELECT list
 * and its titles must change together. Two further calls build on the lists: get_notice reads the
 * loaded event rows, and exec_command locks or unlocks a user account. Those that need the server
 * get it through connection(), which fails once the connection object is gone.
 */
#include "vossa/supports/database/mysql/mysql_explorer.hpp"

#include <glib.h>
#include <glib/gi18n.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/table_model.hpp"
#include "orvandel/config.hpp"
#include "qandro/contracts/provider_error.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"
#include "vossa/supports/database/session_transaction.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

using model::meta::DbObject;

namespace {

// N_ only marks these texts for translation; load_objects translates them when it sets the titles.
// The list fits the widest database query, so the shorter queries leave the last one or two titles
// unused.
const std::vector<const char*> database_titles = {N_("Name"), N_("Default character"), N_("Default collation"),
                                                  N_("Default encryption"), N_("Options")};
const std::vector<const char*> routine_titles = {N_("Name"),          N_("Type"),    N_("Deterministic"),
                                                 N_("Security type"), N_("Definer"), N_("Create time"),
                                                 N_("Modified time"), N_("Comment")};
// Both user queries, the plain one and the MariaDB one, return these nine columns in this order.
const std::vector<const char*> user_titles = {
    N_("Name"),        N_("Super user"),      N_("Resource control"), N_("Account locked"),
    N_("Auth plugin"), N_("Password policy"), N_("Password expired"), N_("Password last changed"),
    N_("SSL type")};

constexpr const char* databases_v5 =
    "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM `information_schema`.`SCHEMATA` "
    "ORDER BY SCHEMA_NAME ASC;";
constexpr const char* databases_encryption =
    "SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME, DEFAULT_ENCRYPTION FROM "
    "`information_schema`.`SCHEMATA` ORDER BY SCHEMA_NAME ASC;";
// The inner join gives one row per schema, with its options as the fifth column, in line with the
// last of database_titles.
constexpr const char* databases_options =
    "SELECT sch.SCHEMA_NAME, sch.DEFAULT_CHARACTER_SET_NAME, sch.DEFAULT_COLLATION_NAME, sch.DEFAULT_ENCRYPTION, "
    "ext.OPTIONS FROM `information_schema`.`SCHEMATA` sch, `information_schema`.`SCHEMATA_EXTENSIONS` ext WHERE "
    "sch.SCHEMA_NAME = ext.SCHEMA_NAME ORDER BY SCHEMA_NAME ASC;";

// Ends after the table name with a space, so that listing can append a WHERE or an ORDER BY. A
// NULL password_lifetime is turned into -1 and reads DEFAULT, 0 reads NEVER, and a number of days
// such as 90 reads INTERVAL.
constexpr const char* user_columns =
    "SELECT CONCAT(user, '@', host) AS name, super_priv, CONCAT_WS(', ', CONCAT(max_questions, ' Q'), "
    "CONCAT(max_updates, ' U'), CONCAT(max_connections, ' C'), CONCAT(max_user_connections, ' UC')) as "
    "resouce_control, account_locked, plugin, CASE IFNULL(password_lifetime,-1) WHEN-1 THEN 'DEFAULT' WHEN 0 THEN "
    "'NEVER' ELSE 'INTERVAL' END AS password_policy, password_expired, password_last_changed, ssl_type FROM "
    "mysql.user ";

// MariaDB keeps account locks and password ages in the JSON of mysql.global_priv, and marks roles.
constexpr const char* users_mariadb =
    "SELECT CONCAT(u.user, '@', u.host) AS name, u.super_priv, CONCAT_WS(', ', CONCAT(u.max_questions, ' Q'), "
    "CONCAT(u.max_updates, ' U'), CONCAT(u.max_connections, ' C'), CONCAT(u.max_user_connections, ' UC')) as "
    "resouce_control, IF(JSON_VALUE(g.Priv, '$.account_locked') IN ('true', '1'), 'Y', 'N') AS account_locked, "
    "u.plugin, CASE IFNULL(JSON_VALUE(g.Priv, '$.password_lifetime'),-1) WHEN-1 THEN 'DEFAULT' WHEN 0 THEN 'NEVER' "
    "ELSE 'INTERVAL' END AS password_policy, u.password_expired, "
    "FROM_UNIXTIME(JSON_VALUE(g.Priv, '$.password_last_changed')) AS password_last_changed, u.ssl_type FROM "
    "mysql.user u LEFT JOIN mysql.global_priv g ON g.User = u.User AND g.Host = u.Host WHERE u.is_role <> 'Y' "
    "ORDER BY u.user ASC;";

// The text must hold exactly one %s, and any other percent sign in it would have to be doubled.
// The argument is not scanned for conversions, so a LIKE pattern with its own percent signs passes
// through unchanged. GLib allocates the buffer, hence g_free after the copy.
std::string format(const char* text, const std::string& argument) {
  gchar* formatted = g_strdup_printf(text, argument.c_str());
  std::string result(formatted);
  g_free(formatted);
  return result;
}

// The default case serves ENCRYPTION and also gives the compiler a return on every path.
const char* databases_query(std::string_view version) {
  switch (MySQLCatalogue::schemata(version)) {
    case MySQLCatalogue::Schemata::PLAIN: return databases_v5;
    case MySQLCatalogue::Schemata::OPTIONS: return databases_options;
    default: return databases_encryption;
  }
}

}  // namespace

// The connection is held weakly, because MySQLConnection keeps its explorer in m_explorer. A
// strong pointer here would close a cycle, and neither object would be freed.
MySQLExplorer::MySQLExplorer(const std::shared_ptr<contracts::database::IConnection>& conn) : m_conn(conn) {}

// A null connection is logged through GLib and gives a null explorer, not an exception.
std::shared_ptr<MySQLExplorer> MySQLExplorer::create(const std::shared_ptr<contracts::database::IConnection>& conn) {
  if (!conn) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "conn != NULL");
    return nullptr;
  }
  return std::make_shared<MySQLExplorer>(conn);
}

// Builds the text and titles of one list without touching a server. The schema reaches the SQL
// only through the two quoted forms made below; kinds that list the whole server, such as users
// and roles, ignore it.
std::optional<MySQLExplorer::Listing> MySQLExplorer::listing(DbObject kind, std::string_view version,
                                                             const std::string& schema, const Escape& escape) {
  // "5.7.44" counts as v5, while "8.0.36" and "10.11.6-MariaDB" do not. An empty version text is
  // not v5 either, and substr from position 0 accepts it.
  const bool v5 = version.substr(0, 2) == "5.";
  const bool mariadb = MySQLCatalogue::is_mariadb(version);
  // The escape function treats only the inside of the literal; the enclosing quotes are added
  // here, so a query must not put its own around %s.
  const std::string literal = "'" + escape(schema) + "'";
  // The escaping for LIKE comes first because the server undoes the two in reverse, reading the
  // string literal before the pattern. Without it the underscore of a schema my_db would be a
  // wildcard and match myxdb as well.
  const std::string contains = "'%" + escape(SqlText::escape_like(schema)) + "%'";
  Listing result;
  switch (kind) {
    case DbObject::DATABASE:
    case DbObject::SCHEMA:
      result.sql = databases_query(version);
      result.titles.assign(database_titles.begin(), database_titles.end());
      break;
    case DbObject::EVENT:
      // STATUS has to stay the third column, since get_notice reads it at index 2. The executed
      // time is the planned moment for a one-time event and the last run for a recurring one.
      result.sql = format(
          "SELECT EVENT_NAME, EVENT_TYPE, STATUS, DEFINER, CREATED, LAST_ALTERED, IF(EVENT_TYPE = 'ONE TIME', "
          "EXECUTE_AT, LAST_EXECUTED) AS EXECUTED_TIME, ON_COMPLETION, EVENT_COMMENT FROM information_schema.EVENTS "
          "WHERE EVENT_SCHEMA = %s ORDER BY EVENT_NAME ASC",
          literal);
      result.titles = {N_("Name"),          N_("Event type"),    N_("Status"),     N_("Definer"), N_("Create time"),
                       N_("Modified time"), N_("Executed time"), N_("Completion"), N_("Comment")};
      break;
    case DbObject::EXTERNAL:
      // MariaDB lists loadable functions in mysql.func, its return types as numbers.
      result.sql = mariadb ? "SELECT name AS UDF_NAME, CASE ret WHEN 0 THEN 'STRING' WHEN 1 THEN 'REAL' WHEN 2 THEN "
                             "'INTEGER' WHEN 4 THEN 'DECIMAL' ELSE ret END AS UDF_RETURN_TYPE, type AS UDF_TYPE, dl "
                             "AS UDF_LIBRARY, NULL AS UDF_USAGE_COUNT FROM mysql.func ORDER BY name ASC"
                           : "SELECT UDF_NAME, UDF_RETURN_TYPE, UDF_TYPE, UDF_LIBRARY, UDF_USAGE_COUNT  FROM "
                             "`performance_schema`.`user_defined_functions` ORDER BY UDF_NAME ASC";
      // The MariaDB query fills the usage count with NULL, which keeps five columns in both forms
      // and lets one title list serve them.
      result.titles = {N_("Name"), N_("Return type"), N_("Type"), N_("Library"), N_("Usage")};
      break;
    case DbObject::FUNCTION:
    case DbObject::PROCEDURE:
    case DbObject::ROUTINE: {
      // These are fixed texts chosen by kind, so they are joined into the query without escaping.
      // ROUTINE lists functions and procedures together.
      const char* types = kind == DbObject::FUNCTION    ? "= 'FUNCTION'"
                          : kind == DbObject::PROCEDURE ? "= 'PROCEDURE'"
                                                        : "IN ('FUNCTION', 'PROCEDURE')";
      result.sql =
          "SELECT r.ROUTINE_NAME, r.ROUTINE_TYPE, r.IS_DETERMINISTIC, r.SECURITY_TYPE, r.`DEFINER`, "
          "r.CREATED, r.LAST_ALTERED, r.ROUTINE_COMMENT FROM information_schema.ROUTINES r WHERE "
          "ROUTINE_SCHEMA = " +
          literal + " AND ROUTINE_TYPE " + types + " ORDER BY ROUTINE_NAME ASC;";
      result.titles.assign(routine_titles.begin(), routine_titles.end());
      break;
    }
    case DbObject::INDEX:
      // The catalogue tells a non-unique index; the list's "Unique" column tells a unique one. The
      // table's schema (an index's own) is what keeps the catalogue to that database's tables.
      if (v5) {
        // STATISTICS has a row for each column of an index, so DISTINCT folds the two rows of an
        // index on (a, b) into one. The 5.x form has no visibility column, which is why it sets
        // its own five titles and leaves the switch early.
        result.sql = format(
            "SELECT DISTINCT INDEX_NAME, TABLE_NAME, IF(NON_UNIQUE = 0, 'YES', 'NO') AS IS_UNIQUE, INDEX_TYPE, "
            "INDEX_COMMENT FROM "
            "`information_schema`.`STATISTICS` WHERE TABLE_SCHEMA = %s AND INDEX_NAME <> 'PRIMARY' "
            "ORDER BY INDEX_NAME ASC",
            literal);
        result.titles = {N_("Name"), N_("Table"), N_("Unique"), N_("Type"), N_("Comment")};
        break;
      }
      // MariaDB tells an ignored index where MySQL tells a visible one.
      result.sql = format(mariadb ? "SELECT DISTINCT INDEX_NAME, TABLE_NAME, IF(NON_UNIQUE = 0, 'YES', 'NO') AS "
                                    "IS_UNIQUE, INDEX_TYPE, IF(IGNORED = "
                                    "'YES', 'NO', 'YES') AS IS_VISIBLE, INDEX_COMMENT FROM "
                                    "`information_schema`.`STATISTICS` WHERE TABLE_SCHEMA = %s AND INDEX_NAME <> "
                                    "'PRIMARY' ORDER BY INDEX_NAME ASC"
                                  : "SELECT DISTINCT INDEX_NAME, TABLE_NAME, IF(NON_UNIQUE = 0, 'YES', 'NO') AS "
                                    "IS_UNIQUE, INDEX_TYPE, IS_VISIBLE, "
                                    "INDEX_COMMENT FROM `information_schema`.`STATISTICS` WHERE TABLE_SCHEMA = %s AND "
                                    "INDEX_NAME <> 'PRIMARY' ORDER BY INDEX_NAME ASC",
                          literal);
      result.titles = {N_("Name"), N_("Table"), N_("Unique"), N_("Type"), N_("Visible"), N_("Comment")};
      break;
    case DbObject::ROLE:
      // MariaDB marks roles, which have no host; a user without a password is not one.
      result.sql = mariadb ? "SELECT user AS Name FROM mysql.user WHERE is_role = 'Y' ORDER BY Name ASC;"
                           : "SELECT CONCAT(user, '@', host) AS Name FROM mysql.user WHERE 0 = "
                             "IFNULL(LENGTH(authentication_string), 0) ORDER BY Name ASC;";
      result.titles = {N_("Name")};
      break;
    case DbObject::TABLE:
      // Ordinary views have the type VIEW and are left to the VIEW list; SYSTEM VIEW covers the
      // tables of information_schema itself. For InnoDB tables TABLE_ROWS is an estimate, not a
      // count.
      result.sql = format(
          "\r\nSELECT t.TABLE_NAME, t.AUTO_INCREMENT, t.ROW_FORMAT, t.TABLE_ROWS, t.DATA_LENGTH, "
          "\r\n    t.CREATE_TIME, t.`ENGINE`, t.TABLE_COLLATION, t.TABLE_COMMENT \r\nFROM "
          "information_schema.`TABLES` AS t \r\nWHERE t.TABLE_SCHEMA = %s AND t.TABLE_TYPE in ('BASE "
          "TABLE', 'SYSTEM VIEW') \r\nORDER BY t.TABLE_NAME ASC;",
          literal);
      result.titles = {N_("Name"),        N_("Auto increment"), N_("Row format"), N_("Rows"),   N_("Data length"),
                       N_("Create time"), N_("Engine"),         N_("Collation"),  N_("Comment")};
      break;
    case DbObject::TABLESPACE:
      if (v5) {
        // InnoDB names a per-table tablespace after schema and table, as in shop/orders, and this
        // catalogue table has no schema column, so the schema is looked for inside NAME.
        result.sql = format(
            "SELECT NAME, SPACE_TYPE, ROW_FORMAT, FILE_FORMAT, FILE_SIZE FROM "
            "information_schema.INNODB_SYS_TABLESPACES WHERE `NAME` like %s ORDER BY `NAME` ASC;",
            contains);
        result.titles = {N_("Name"), N_("Space type"), N_("Row format"), N_("File format"), N_("File size")};
      } else if (mariadb) {
        // MariaDB has per-table and system tablespaces only, in its older catalogue table.
        result.sql = format(
            "SELECT NAME, IF(SPACE = 0, 'System', 'Single') AS SPACE_TYPE, ROW_FORMAT, FILENAME, "
            "FILE_SIZE FROM information_schema.INNODB_SYS_TABLESPACES WHERE `NAME` like %s ORDER BY "
            "`NAME` ASC;",
            contains);
        result.titles = {N_("Name"), N_("Space type"), N_("Row format"), N_("File path"), N_("File size")};
      } else {
        // General tablespaces have freely chosen names that need not hold a schema, so they are
        // listed whatever the schema is. The LEFT JOIN keeps a tablespace that has no row in the
        // BRIEF table, with a NULL path.
        result.sql = format(
            "SELECT its.`NAME`, its.SPACE_TYPE, its.STATE, its.ENCRYPTION, its.ROW_FORMAT, "
            "itsb.PATH, its.FILE_SIZE FROM information_schema.INNODB_TABLESPACES AS its LEFT JOIN "
            "information_schema.INNODB_TABLESPACES_BRIEF AS itsb ON its.SPACE=itsb.SPACE WHERE "
            "its.`NAME` like %s OR its.SPACE_TYPE = 'General' ORDER BY its.`NAME` ASC;",
            contains);
        result.titles = {N_("Name"),       N_("Space type"), N_("State"),    N_("Encryption"),
                         N_("Row format"), N_("File path"),  N_("File size")};
      }
      break;
    case DbObject::TRIGGER:
      // A trigger lives in its table's schema, the column the catalogue reads one database by.
      result.sql = format(
          "SELECT TRIGGER_NAME, EVENT_MANIPULATION, CONCAT(EVENT_OBJECT_SCHEMA, '.', "
          "EVENT_OBJECT_TABLE) AS object, ACTION_ORDER, ACTION_TIMING, CREATED, DEFINER FROM "
          "`information_schema`.`TRIGGERS` WHERE EVENT_OBJECT_SCHEMA = %s ORDER BY TRIGGER_NAME ASC;",
          literal);
      result.titles = {N_("Name"), N_("Event"), N_("Object"), N_("Order"), N_("Time"), N_("Created"), N_("Definer")};
      break;
    case DbObject::USER:
      // Outside 5.x, MySQL accounts are divided by authentication_string: those with one are
      // listed here, those with an empty or NULL one in the ROLE list. The two conditions are
      // opposites and must change together. The 5.x query has no filter, so accounts without a
      // password appear too.
      if (mariadb) result.sql = users_mariadb;
      else
        result.sql =
            std::string(user_columns) +
            (v5 ? "ORDER BY user ASC;" : "WHERE 0 < IFNULL(LENGTH(authentication_string), 0) ORDER BY user ASC;");
      result.titles.assign(user_titles.begin(), user_titles.end());
      break;
    case DbObject::VIEW:
      // The catalogue reads only the schema named: a join on the schema alone would read every
      // database's views, and wait on any of them being dropped or altered meanwhile.
      result.sql = format(
          "SELECT TABLE_NAME, CHECK_OPTION, IS_UPDATABLE, SECURITY_TYPE, DEFINER FROM information_schema.VIEWS "
          "WHERE TABLE_SCHEMA = %s ORDER BY TABLE_NAME ASC",
          literal);
      result.titles = {N_("Name"), N_("Check option"), N_("Updatable"), N_("Security type"), N_("Definer")};
      break;
    // Tells load_objects that the kind has no list, so no query is sent.
    default: return std::nullopt;
  }
  return result;
}

Glib::RefPtr<model::data::TableModel> MySQLExplorer::load_objects(DbObject kind, const std::string&,
                                                                  const std::string& schema, const std::string&) {
  auto conn = connection();
  // The escape function borrows conn by reference, which holds because listing calls it before it
  // returns and stores only the finished text.
  auto found =
      listing(kind, conn->get_version(), schema, [&conn](std::string_view text) { return conn->escape_string(text); });
  // A kind without a list gives an empty table, so callers get a model and need no null check for
  // this case.
  if (!found) return model::data::TableModel::create();
  auto model = conn->execute_as_model(found->sql);
  auto& columns = model->get_columns();
  // Stops at the shorter of the two lists: the plain database query returns three columns for five
  // titles, and a column beyond the titles would keep the name the query gave it.
  for (std::size_t i = 0; i < columns.size() && i < found->titles.size(); ++i)
    columns[i]->set_title(std::string(g_dgettext(config::gettext_domain, found->titles[i])));
  return model;
}

// An empty result means there is nothing to tell. Expects the rows that load_objects returned for
// the event list, in their column order.
std::string MySQLExplorer::get_notice(DbObject kind, const model::data::TableModel& rows) {
  if (kind != DbObject::EVENT) return {};
  // The status is the third column of the event list.
  bool enabled = false;
  // Ends at the first enabled event, as one is enough. With none enabled the scheduler state does
  // not matter and the server is not asked.
  for (guint row = 0; row < rows.get_n_rows() && !enabled; ++row) enabled = rows.get_text_at(2, row) == "ENABLED";
  if (!enabled) return {};
  auto value = connection()->execute_as_scalar("SELECT @@GLOBAL.event_scheduler");
  const std::string scheduler = value && !value->get_is_null() ? MySQLCatalogue::upper(value->to_string()) : "";
  if (scheduler == "ON" || scheduler == "1") return {};
  // DISABLED is fixed when the server starts and SET GLOBAL cannot change it, so this notice does
  // not offer the statement that the OFF notice gives.
  if (scheduler == "DISABLED")
    return _(
        "The event scheduler is DISABLED on this server: no event runs, enabled or not, until the server is "
        "started with it.");
  return _(
      "The event scheduler is OFF: events that read ENABLED do not run until it is turned ON "
      "(SET GLOBAL event_scheduler = ON).");
}

// Acts on lock and unlock for a user; any other kind or command is ignored without an error.
void MySQLExplorer::exec_command(DbObject kind, const std::string&, const std::string&, const std::string& object,
                                 const std::string&, const std::string& command) {
  if (kind != DbObject::USER || (command != "lock" && command != "unlock")) return;
  auto conn = connection();
  auto [user, host] = SqlText::split_account(object);
  // User and host are quoted apart, as in 'app'@'%', because a single literal 'app@%' would name a
  // user called app@%. IF EXISTS turns a missing account into a warning instead of an error. ALTER
  // USER commits an open transaction implicitly.
  SessionTransaction::execute_committing(*conn, "ALTER USER IF EXISTS " + MySQLCatalogue::literal(*conn, user) + "@" +
                                                    MySQLCatalogue::literal(*conn, host) +
                                                    (command == "lock" ? " ACCOUNT LOCK;" : " ACCOUNT UNLOCK;"));
}

// The returned shared pointer keeps the connection alive while the caller works with it, so a
// method should fetch it once and hold it until done. Throws the "not open" provider error when
// the connection has already been destroyed.
std::shared_ptr<contracts::database::IConnection> MySQLExplorer::connection() const {
  auto conn = m_conn.lock();
  if (!conn)
    throw providers::contracts::make_provider_error(providers::contracts::PROVIDER_ERROR_NOT_OPEN,
                                                    "The connection of this explorer is gone");
  return conn;
}

}  // namespace orvandel::vossa::supports::database::mysql
