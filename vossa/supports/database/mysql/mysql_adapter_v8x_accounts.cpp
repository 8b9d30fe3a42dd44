// Users, roles, their relations and privileges, and the privilege levels of the server.
#include "vossa/supports/database/mysql/mysql_adapter_v8x.hpp"

#include <glib.h>

#include "marnel/meta/meta_relation.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/string_helper.hpp"
#include "vossa/supports/database/mysql/catalogue_rows.hpp"
#include "vossa/supports/database/mysql/mysql_catalogue.hpp"
#include "vossa/supports/database/privilege_key.hpp"

namespace orvandel::vossa::supports::database::mysql {

using namespace model::meta;

namespace {

// The server's privilege set with every "Grant" written "Grant option".
std::string with_grant_option(const std::string& privileges) {
  // "Select,Grant" becomes "Select,Grant option", the wording a GRANT statement uses for it.
  return helpers::StringHelper::replace_array(privileges, {"Grant"}, {"Grant option"});
}

// Appends `item` to a list joined by ",".
void add(std::string& list, const std::string& item) {
  // The comma goes in only between items: adding "a" and then "b" to an empty list gives "a" and
  // then "a,b".
  if (!list.empty()) list += ",";
  list += item;
}

// Privilege names of the columns 1 to 19 of the database-privilege query, in that order.
const char* const database_privileges[] = {
    "GRANT OPTION",
    "SELECT",
    "INSERT",
    "UPDATE",
    "DELETE",
    "CREATE",
    "DROP",
    "REFERENCES",
    "INDEX",
    "ALTER",
    "CREATE TEMPORARY TABLES",
    "LOCK TABLES",
    "CREATE VIEW",
    "SHOW VIEW",
    "CREATE ROUTINE",
    "ALTER ROUTINE",
    "EXECUTE",
    "EVENT",
    "TRIGGER",
};

// MariaDB's catalogue leaves a role's global privileges out: they are read from the account's
// privilege columns, named as the catalogue names them for users.
const std::pair<const char*, const char*> global_columns[] = {
    {"Select_priv", "SELECT"},
    {"Insert_priv", "INSERT"},
    {"Update_priv", "UPDATE"},
    {"Delete_priv", "DELETE"},
    {"Create_priv", "CREATE"},
    {"Drop_priv", "DROP"},
    {"Reload_priv", "RELOAD"},
    {"Shutdown_priv", "SHUTDOWN"},
    {"Process_priv", "PROCESS"},
    {"File_priv", "FILE"},
    {"References_priv", "REFERENCES"},
    {"Index_priv", "INDEX"},
    {"Alter_priv", "ALTER"},
    {"Show_db_priv", "SHOW DATABASES"},
    {"Super_priv", "SUPER"},
    {"Create_tmp_table_priv", "CREATE TEMPORARY TABLES"},
    {"Lock_tables_priv", "LOCK TABLES"},
    {"Execute_priv", "EXECUTE"},
    {"Repl_slave_priv", "REPLICATION SLAVE"},
    {"Repl_client_priv", "BINLOG MONITOR"},
    {"Create_view_priv", "CREATE VIEW"},
    {"Show_view_priv", "SHOW VIEW"},
    {"Create_routine_priv", "CREATE ROUTINE"},
    {"Alter_routine_priv", "ALTER ROUTINE"},
    {"Create_user_priv", "CREATE USER"},
    {"Event_priv", "EVENT"},
    {"Trigger_priv", "TRIGGER"},
    {"Create_tablespace_priv", "CREATE TABLESPACE"},
    {"Delete_history_priv", "DELETE HISTORY"},
};

}  // namespace

// Reads the account's own row by column position, then its role relations, then its privileges.
// The order of the columns in show_user_detail must therefore match the indexes used here.
void MySQLAdapterV8x::fill_meta_user(MetaRelation& user) {
  if (user.is_filled()) return;
  auto rows =
      query(connection()->statement()->show_user_detail(user.get_database(), user.get_schema(), user.get_name()));
  // Throws rather than returns, so the reads of row 0 below always have a row.
  if (rows.empty()) missing({}, user.get_name());
  user.set_password(rows.text(2, 0));
  user.set_attribute("PLUGIN", rows.text(3, 0));
  // An account without a TLS requirement has an empty type, which is shown as "NONE".
  const std::string ssl_type = MySQLCatalogue::strip(rows.text(4, 0));
  user.set_attribute("SSL_TYPE", ssl_type.empty() ? "NONE" : ssl_type);
  user.set_attribute("X509_CIPHER", rows.text(5, 0));
  user.set_attribute("X509_ISSUER", rows.text(6, 0));
  user.set_attribute("X509_SUBJECT", rows.text(7, 0));
  user.set_attribute("MAX_QUERIES_PER_HOUR", rows.text(8, 0));
  user.set_attribute("MAX_UPDATES_PER_HOUR", rows.text(9, 0));
  user.set_attribute("MAX_CONNECTIONS_PER_HOUR", rows.text(10, 0));
  user.set_attribute("MAX_USER_CONNECTIONS", rows.text(11, 0));
  // Column 12 is the password lifetime in days. Null means the server's default and sets no
  // interval; "0" gives NEVER with interval "0"; "90" gives INTERVAL with "90".
  if (rows.is_null(12, 0)) {
    user.set_attribute("PASSWORD_POLICY", "DEFAULT");
  } else {
    user.set_attribute("PASSWORD_POLICY", rows.text(12, 0) == "0" ? "NEVER" : "INTERVAL");
    user.set_attribute("PASSWORD_INTERVAL", rows.text(12, 0));
  }
  // A virtual call: the adapter for older servers overrides it with one that does nothing.
  load_relation(user);
  load_account_privileges(user);
  // Set last, so an exception in any step above leaves the user unfilled and a later call reads it
  // again.
  user.set_filled(true);
}

void MySQLAdapterV8x::fill_meta_role(MetaRelation& role) {
  if (role.is_filled()) return;
  // The rows serve only to prove that the role exists; what is kept comes from the two loads
  // below.
  auto rows =
      query(connection()->statement()->show_role_detail(role.get_database(), role.get_schema(), role.get_name()));
  if (rows.empty()) missing({}, role.get_name());
  load_relation(role);
  load_account_privileges(role);
  role.set_filled(true);
}

// Builds up to three queries in the form the server understands, then stores each non-empty result
// as a comma-joined attribute. Both branches must give the name in column 0 and, for roles and
// members, the admin flag in column 1.
void MySQLAdapterV8x::load_relation(MetaRelation& relation) {
  auto [name, host] = MySQLCatalogue::split_account(relation.get_name(), is_mariadb());
  const std::string user = literal(name);
  const std::string from = literal(host);
  std::string roles_sql, defaults_sql, members_sql;
  if (is_mariadb()) {
    // MariaDB maps roles in mysql.roles_mapping. A role is named without a host, and an account has
    // one default role.
    roles_sql = "SELECT Role AS user_from, Admin_option FROM `mysql`.`roles_mapping` WHERE (User = " + user +
                " AND Host = " + from + ") ORDER BY user_from ASC";
    // An account without a default role holds an empty text there; leaving it out keeps a blank
    // name from the list.
    defaults_sql = "SELECT default_role AS role FROM `mysql`.`user` WHERE (User = " + user + " AND Host = " + from +
                   ") AND default_role <> '' ORDER BY role ASC";
    // Only a name without a host can be a role here. For an account with a host the text stays
    // empty and no member query is sent.
    if (host.empty())
      members_sql =
          "SELECT IF(Host = '', User, CONCAT(User, '@', Host)) AS user_to, Admin_option FROM "
          "`mysql`.`roles_mapping` WHERE (Role = " +
          user + ") ORDER BY user_to ASC";
  } else {
    // An edge runs from the granted role to the account that receives it. The roles of this
    // account are thus the edges that end at it, and its members, further down, the edges that
    // start from it.
    roles_sql =
        "SELECT CONCAT(FROM_USER, '@', FROM_HOST) user_from, WITH_ADMIN_OPTION FROM `mysql`.`role_edges` "
        "WHERE (TO_USER = " +
        user + " AND TO_HOST = " + from + ")";
    defaults_sql =
        "SELECT CONCAT(DEFAULT_ROLE_USER, '@', DEFAULT_ROLE_HOST) AS role FROM `mysql`.`default_roles` "
        "WHERE (USER = " +
        user + " AND HOST = " + from + ") ORDER BY role ASC";
    members_sql =
        "SELECT CONCAT(TO_USER, '@', TO_HOST) user_to, WITH_ADMIN_OPTION FROM `mysql`.`role_edges` WHERE "
        "(FROM_USER = " +
        user + " AND FROM_HOST = " + from + ")";
  }
  // Turns rows into "name=flag" items: ("dev@%", "Y") and ("ops@%", "N") give
  // "dev@%=true,ops@%=false". An empty query text gives an empty list.
  auto relations = [this](const std::string& sql) {
    std::string list;
    if (sql.empty()) return list;
    auto rows = query(sql);
    for (unsigned row = 0; row < rows.size(); ++row)
      add(list, rows.text(0, row) + "=" + (rows.text(1, row) == "Y" ? "true" : "false"));
    return list;
  };
  // An empty list sets no attribute, so a missing key means no relations of that kind were found.
  if (auto roles = relations(roles_sql); !roles.empty()) relation.set_attribute("ROLES", roles);
  std::string defaults;
  auto rows = query(defaults_sql);
  // Defaults are bare names, as their query has no admin column.
  for (unsigned row = 0; row < rows.size(); ++row) add(defaults, rows.text(0, row));
  if (!defaults.empty()) relation.set_attribute("DEFAULTS", defaults);
  if (auto members = relations(members_sql); !members.empty()) relation.set_attribute("MEMBERS", members);
}

// Returns items such as "SELECT=W", where W marks a privilege the account may grant on and G one
// it may only use; the list is empty when nothing is found.
std::string MySQLAdapterV8x::global_privileges(const std::string& user, const std::string& host) {
  std::string list;
  // The grantee as the catalogue writes it: 'user'@'host', quotes inside not doubled.
  auto rows = query(
      "SELECT PRIVILEGE_TYPE, IS_GRANTABLE FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = "
      "CONCAT('''', " +
      literal(user) + ", '''@''', " + literal(host) + ", '''')");
  for (unsigned row = 0; row < rows.size(); ++row)
    add(list, rows.text(0, row) + "=" + (rows.text(1, row) == "YES" ? "W" : "G"));
  // The second query is only for a MariaDB role: the catalogue gave nothing and the name has no
  // host. Everything else returns what was found above.
  if (!list.empty() || !host.empty() || !is_mariadb()) return list;

  std::string columns;
  // Joins the column names in the table's own order, which the loop below relies on to pair each
  // value with its privilege name.
  for (const auto& [column, name] : global_columns) columns += std::string(columns.empty() ? "" : ", ") + column;
  auto role = query("SELECT Grant_priv, " + columns + " FROM mysql.user WHERE User = " + literal(user) +
                    " AND Host = " + literal(host));
  if (role.empty()) return list;
  // Grant_priv is one flag for the whole account, so the same letter goes with every privilege.
  const char* flag = role.text(0, 0) == "Y" ? "W" : "G";
  // Result column 0 is Grant_priv, so entry i sits at column i + 1: entry 0, SELECT, is read from
  // column 1.
  for (std::size_t i = 0; i < std::size(global_columns); ++i)
    if (role.text(i + 1, 0) == "Y") add(list, std::string(global_columns[i].second) + "=" + flag);
  return list;
}

// Writes one privilege entry per object and gathers the keys in "OBJECT", in the order databases,
// routines, tables, columns. Whoever adds another level must add its keys to that list as well.
void MySQLAdapterV8x::load_account_privileges(MetaRelation& relation) {
  auto [name, host] = MySQLCatalogue::split_account(relation.get_name(), is_mariadb());
  const std::string user = literal(name);
  const std::string from = literal(host);
  std::string objects;

  if (auto global = global_privileges(name, host); !global.empty()) relation.set_privilege("SERVER", global);

  // The privilege columns must stay in the order of database_privileges, since they are matched by
  // position alone.
  auto databases = query(
      "SELECT db.Db, db.Grant_priv, db.Select_priv, db.Insert_priv, db.Update_priv, db.Delete_priv, db.Create_priv, "
      "db.Drop_priv, db.References_priv, db.Index_priv, db.Alter_priv, db.Create_tmp_table_priv, "
      "db.Lock_tables_priv, db.Create_view_priv, db.Show_view_priv, db.Create_routine_priv, db.Alter_routine_priv, "
      "db.Execute_priv, db.Event_priv, db.Trigger_priv FROM mysql.db db WHERE db.User = " +
      user + " AND db.Host = " + from);
  for (unsigned row = 0; row < databases.size(); ++row) {
    std::string list;
    // Column 0 is the database name, so column 1, Grant_priv, takes entry 0, "GRANT OPTION". A row
    // with only Select_priv and Insert_priv at "Y" gives "SELECT,INSERT".
    for (std::size_t column = 1; column <= std::size(database_privileges); ++column)
      if (databases.text(column, row) == "Y") add(list, database_privileges[column - 1]);
    // A row with every flag off gets neither an entry nor a key.
    if (list.empty()) continue;
    const std::string key = PrivilegeKey::of_database(databases.text(0, row)).write();
    relation.set_privilege(key, list);
    add(objects, key);
  }

  auto routines = query(
      "SELECT pp.Db, pp.Routine_name, pp.Routine_type, pp.Proc_priv FROM mysql.procs_priv pp WHERE "
      "pp.User = " +
      user + " AND pp.Host = " + from + " ORDER BY pp.Db, pp.Routine_type, pp.Routine_name");
  for (unsigned row = 0; row < routines.size(); ++row) {
    if (routines.text(3, row).empty()) continue;
    // The routine type from the row becomes the start of the key, so a function and a procedure of
    // the same name keep separate entries.
    const std::string key =
        PrivilegeKey::of_object(routines.text(2, row), routines.text(0, row), routines.text(1, row)).write();
    relation.set_privilege(key, with_grant_option(routines.text(3, row)));
    add(objects, key);
  }

  auto tables = query("SELECT tp.Db, tp.Table_name, tp.Table_priv FROM mysql.tables_priv tp WHERE tp.User = " + user +
                      " AND tp.Host = " + from + " ORDER BY tp.Db, tp.Table_name");
  for (unsigned row = 0; row < tables.size(); ++row) {
    // A table whose grants are all on columns has an empty set here.
    if (tables.text(2, row).empty()) continue;
    const std::string key = PrivilegeKey::of_object("TABLE", tables.text(0, row), tables.text(1, row)).write();
    relation.set_privilege(key, with_grant_option(tables.text(2, row)));
    add(objects, key);
  }

  auto columns = query(
      "SELECT cp.Db, cp.Table_name, cp.Column_name, cp.Column_priv FROM mysql.columns_priv cp WHERE "
      "cp.User = " +
      user + " AND cp.Host = " + from + " ORDER BY cp.Db, cp.Table_name, cp.Column_name");
  for (unsigned row = 0; row < columns.size(); ++row) {
    if (columns.text(3, row).empty()) continue;
    const std::string key =
        PrivilegeKey::of_object("COLUMN", columns.text(0, row), columns.text(1, row), columns.text(2, row)).write();
    // Stored as it is: the server's column privilege set has no Grant member to rewrite.
    relation.set_privilege(key, columns.text(3, row));
    add(objects, key);
  }

  if (!objects.empty()) relation.set_privilege("OBJECT", objects);
}

// Turns the rows of SHOW PRIVILEGES into a map from level to its comma-joined privileges, adding
// to what the map already holds. An empty levels list lets every context through.
void MySQLAdapterV8x::load_privileges(std::map<std::string, std::string>& matrix,
                                      const std::vector<std::string>& levels) {
  auto rows = query("SHOW PRIVILEGES");
  // Adds `privilege` to the level's list once.
  auto grant = [&matrix](const std::string& level, const std::string& privilege) {
    auto& list = matrix[level];
    // Commas on both ends make the search match whole items: "Create" is not taken as present
    // because "Create view" is.
    std::string padded = "," + list + ",";
    if (padded.find("," + privilege + ",") == std::string::npos) add(list, privilege);
  };
  for (unsigned row = 0; row < rows.size(); ++row) {
    const std::string privilege = rows.text(0, row);
    const std::string contexts = MySQLCatalogue::upper(rows.text(1, row));
    std::size_t start = 0;
    // The bound includes the size so that the last piece is read. "DATABASES,TABLES" has 16
    // characters: the first piece ends at 9, the second starts at 10 and ends at 16, and start
    // becomes 17, which ends the loop.
    while (start <= contexts.size()) {
      std::size_t end = contexts.find(',', start);
      if (end == std::string::npos) end = contexts.size();
      std::string context = contexts.substr(start, end - start);
      start = end + 1;
      // Tested before the final S is dropped, so the levels are compared with the context as the
      // server words it, in upper case.
      if (!levels.empty() && !helpers::StringHelper::contains_array(context, levels, false)) continue;
      // The keys are singular: "TABLES" becomes "TABLE", while "SERVER ADMIN" stays as it is.
      if (!context.empty() && context.back() == 'S') context.pop_back();
      grant(context, privilege);
    }
    // What a database grant covers: its tables and routines too.
    if (helpers::StringHelper::contains_array(contexts, {"Database", "Tables", "Function", "Procedures"}, false))
      grant("DATABASE", privilege);
  }
  // A column takes only these of its table's privileges; the server's list names no column level.
  auto table = matrix.find("TABLE");
  // With no table level in the map there is nothing to derive a column level from.
  if (table == matrix.end()) return;
  // Only what the table level really holds is copied. Adding the "COLUMN" entry does not disturb
  // the iterator, since inserting into a std::map keeps existing iterators valid.
  for (const char* privilege : {"Select", "Insert", "Update", "References"})
    if (("," + table->second + ",").find(std::string(",") + privilege + ",") != std::string::npos)
      grant("COLUMN", privilege);
}

}  // namespace orvandel::vossa::supports::database::mysql
