#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vossa/supports/database/sql_builder.hpp"

namespace orvandel::model::meta {
class MetaColumn;
class MetaDatabase;
class MetaEvent;
class MetaIndex;
class MetaRelation;
class MetaRoutine;
class MetaSchema;
class MetaTable;
class MetaTrigger;
class MetaView;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::contracts::database {
class IInspectable;
}

namespace orvandel::vossa::supports::database::mysql {

// The builder of MySQL and MariaDB connections: back-quoted names, 'user'@'host' accounts, and the
// CREATE, DROP and ALTER scripts of every object kind, written so that running them gives back
// exactly the object they were built from. Where the two servers differ in DDL, the connection's
// server decides (its version text names MariaDB); without a connection, the "mariadb" and
// "server-version" properties do.
//
// Meta objects are read as the adapters fill them; besides the typed properties the scripts read
// these attributes:
//   column    "DEFAULT_EXPRESSION": "true" for NULL or an SQL expression, written bare (in
//             parentheses where MySQL wants them); "false" for a literal value, always quoted (a
//             number on a numeric column excepted). Without the attribute a default is quoted unless
//             it is NULL, a number or bit literal on a numeric column, or a current-time function on
//             a temporal column. "EMPTY STRING" stands for ''. "INVISIBLE" "true": hidden from
//             SELECT *; "WITHOUT_SYSTEM_VERSIONING" "true" (MariaDB); the expression ROW START or ROW
//             END: a period column of a system-versioned table (PERIOD FOR SYSTEM_TIME follows);
//             "ZERO_LENGTH" "true": a sized string type declared with length 0 (BINARY(0)), which
//             a length of 0 alone does not tell from no length given (written as 32); "SRID": a
//             geometry's spatial reference system
//   check     "LEVEL" "Column": a column check of MariaDB, written inside its column's clause
//   index     "VISIBLE" "false": an ignored (MariaDB 10.6+) or invisible (MySQL 8) index;
//             "DECLARED_USING" "true": its method was stated (USING), and is written as stated
//   table     "PRIMARY_USING": the method ("BTREE", "HASH") stated for its primary key;
//             its options ("ENGINE", "CHARACTER SET", "COLLATE", "ROW_FORMAT", ...); keys that are
//             not table options are left out, and so are the values "IMPLICIT_OPTIONS" names with
//             the value they still hold; "SYSTEM_VERSIONING" "true": WITH SYSTEM VERSIONING
//             (MariaDB); "PARTITION_BY": the PARTITION BY clause, written after them
//   trigger   "CHARACTER_SET_CLIENT" and "COLLATION_CONNECTION": the session's character set and
//             collation it was made in, made the session's for its script (where the text reads
//             the same in them); "BODY": the body as the server keeps it, written instead of the body property while
//             that is still its text or its text within BEGIN ... END. A table's triggers take their
//             order from the table's list, a trigger alone from its order and order trigger
//   event     "TIME_ZONE": the zone its schedule's times are in, made the session's for its script
//   routine   "BODY" as for a trigger; "RETURNS" instead of the return type while it states that
//             type; "PARAMETER_LIST" instead of the parameters joined while it declares the same
//             parameters one for one (direction, name and type); "AGGREGATE" "true": a MariaDB
//             aggregate function
// A routine, trigger or event body is otherwise written as stored when it is one statement without
// a final ";" or one BEGIN ... END block; otherwise it goes inside "BEGIN\n  " ... "\nEND".
// Every name is back-quoted, every text a literal escaped for the connection; object scripts name
// their schema, and a view's script first makes its schema the session's database.
class MySQLBuilder : public SqlBuilder {
  ORVANDEL_OBJECT_CLASS
public:
  MySQLBuilder() = default;
  // A builder for the connection that owns it (no reference is held); null, with a critical
  // message, for a null connection.
  static std::shared_ptr<MySQLBuilder> create(const std::shared_ptr<contracts::database::IConnection>& connection);

  ORVANDEL_PROPERTY(bool, mariadb)
  ORVANDEL_PROPERTY(std::string, server_version)

public:
  std::string quote_id_object(const model::meta::MetaObject& object, bool with_database) const override;
  std::shared_ptr<contracts::database::IBuildable> for_script() const override;

  Strings create_statements(model::meta::MetaObject& meta_object, bool raw_types) const override;
  Strings delete_statements(const model::meta::MetaObject& meta_object) const override;
  Strings patch_statements(model::meta::MetaObject& meta_object, bool flag) const override;
  // The "SET sql_mode = @saved_sql_mode", "SET time_zone = @saved_time_zone" (and the character
  // set's) that follow the failing statement, where the statement that saved the setting ran before it.
  Strings restoring_statements(const Strings& statements, std::size_t failed) const override;
  // A table's: columns dropped, made generated or NOT NULL, and types that hold less (a narrower
  // number, fewer decimals or fractions of a second, a shorter text, members or characters left out).
  std::vector<LossyProbe> lossy_probes(const model::meta::MetaObject& loaded,
                                       const model::meta::MetaObject& edited) const override;
  // The statements that run a routine with the test values of its parameter entries
  // ("IN a int => 5"): SELECT f(...) of a function; CALL p(...) of a procedure, whose OUT and
  // INOUT parameters go through session variables (an INOUT one set to its value first) that a
  // SELECT shows afterwards. Each value is a literal of its parameter's type: a number bare when
  // it is one, NULL for an empty value or NULL, a text between single quotes taken as that text.
  std::string build_caller(const model::meta::MetaRoutine& routine) const override;
  std::string build_body_runner(const model::meta::MetaRoutine& procedure, const std::string& body) const override;

  // A table option's value as the option takes it: a string literal for the options that take
  // one, the value itself for a word or number, and the empty text for anything else.
  std::string option_format(const std::string& key, const std::string& value) const;
  // An account name user@host as 'user'@'host' (cut at the last "@"). A name without "@", or a
  // MariaDB role (empty host), is the quoted name alone.
  std::string quote_account(const std::string& name) const;
  // A role by its name. MariaDB's roles have no host: the whole name is the role's, "@" and all,
  // but for the "@" of the empty host that account lists write after it.
  std::string quote_role(const std::string& name) const;
  // The account an editor edits, as its statements name it.
  std::string quote_grantee(const model::meta::MetaRelation& account) const;

protected:
  char identifier_quote() const override { return '`'; }
  std::string escape_text(std::string_view text) const override;

private:
  // While one lives on its thread, the literals are written as the SQL mode `object` was made in
  // reads them ("SQL_MODE", which in_sql_mode sets around the object's statements): with
  // NO_BACKSLASH_ESCAPES only the quote is doubled, whatever the session's or a script's mode.
  class LiteralsOf {
  public:
    explicit LiteralsOf(const model::meta::MetaObject& object);
    ~LiteralsOf();
    LiteralsOf(const LiteralsOf&) = delete;
    LiteralsOf& operator=(const LiteralsOf&) = delete;

  private:
    std::optional<bool> m_before;
  };
  // Whether the object whose statements are being written reads literals without backslash
  // escapes; none outside such an object.
  static std::optional<bool>& object_without_escapes();

  struct Server {
    bool mariadb = false;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    // The server's version is `major`.`minor`.`patch` or later.
    bool at_least(unsigned least_major, unsigned least_minor, unsigned least_patch) const {
      if (major != least_major) return major > least_major;
      if (minor != least_minor) return minor > least_minor;
      return patch >= least_patch;
    }
  };
  Server server() const;
  std::shared_ptr<contracts::database::IInspectable> inspector() const;
  // "USE" of the object's schema: a view's query reads the names without a schema in it.
  std::string use_schema(const model::meta::MetaObject& object) const;
  // `name` after the quoted schema of `object` (its database when it has no schema).
  std::string qualified(const model::meta::MetaObject& object, const std::string& name) const;
  // The DROP statement of `object` under `name`.
  Strings drop_statement(const model::meta::MetaObject& object, const std::string& name) const;
  // The object's name as loaded: the old name of a renamed object.
  std::string loaded_name(const model::meta::MetaObject& object) const;
  // A parameter's test value as a literal of its type; empty and "NULL" are NULL.
  std::string test_literal(const std::string& type, const std::string& value) const;

  // Tables (mysql_builder_table.cpp).
  Strings build_table(model::meta::MetaTable& table, bool raw_types,
                      const std::set<std::string>& left_out_keys = {}) const;
  std::string build_column_body(const model::meta::MetaTable& table, const model::meta::MetaColumn& column,
                                const model::meta::MetaColumn* previous, bool raw_types, bool with_position) const;
  std::string build_table_primary(const model::meta::MetaTable& table, bool alter) const;
  std::string build_index_clause(const model::meta::MetaTable& table, const model::meta::MetaIndex& index) const;
  // The foreign keys of a table, one clause per key name with all its columns.
  Strings build_foreign_clauses(const model::meta::MetaTable& table, const std::set<std::string>& names,
                                bool only_names) const;
  std::string build_check_clause(const model::meta::MetaObject& check) const;
  std::string build_table_options(const model::meta::MetaTable& table) const;
  // `placement`: "FOLLOWS `x`", "PRECEDES `x`" or empty.
  std::string build_trigger_on(const model::meta::MetaTable& table, const model::meta::MetaTrigger& trigger,
                               const std::string& placement) const;
  // The patch's steps, by kind of change (mysql_builder_table.cpp).
  class TablePatch;
  Strings patch_table(model::meta::MetaTable& table) const;

  // Indexes, views, triggers, events (mysql_builder_object.cpp).
  std::string build_index(const model::meta::MetaIndex& index) const;
  std::string build_view_script(const model::meta::MetaView& view, bool alter) const;
  std::string build_trigger(const model::meta::MetaTrigger& trigger) const;
  std::string build_event(const model::meta::MetaEvent& event) const;
  // The event's `statement` in the time zone it was made in ("TIME_ZONE"), when it names one.
  Strings event_statements(const model::meta::MetaEvent& event, const std::string& statement) const;
  // A changed event is altered in one statement, which reaches all it carries, its name included.
  Strings patch_event(const model::meta::MetaEvent& event) const;
  // `statements` run under the SQL mode the object was made with ("SQL_MODE" of a trigger, routine
  // or event) and a trigger's character set and collation, the session's own put back after them;
  // unchanged when the object names none.
  Strings in_sql_mode(const model::meta::MetaObject& object, Strings statements) const;
  // "UNIQUE", "FULLTEXT" or "SPATIAL" from the index's kind, or else its method; empty for a plain index.
  static std::string index_kind(const model::meta::MetaIndex& index);
  std::string index_options(const model::meta::MetaIndex& index, const std::string& engine) const;
  std::string index_parts(const model::meta::MetaIndex& index) const;
  std::string definer_clause(const std::string& definer) const;
  Strings patch_view(model::meta::MetaView& view) const;
  // A changed index is replaced in one ALTER TABLE, so that a failure leaves the old one standing.
  Strings patch_index(const model::meta::MetaIndex& index) const;
  // A changed trigger is replaced in one statement where the server can (MariaDB), and a renamed
  // one is created before the old one goes.
  Strings patch_trigger(const model::meta::MetaTrigger& trigger) const;
  // ", ALGORITHM=..., LOCK=..." of an index, with `separator` before each clause.
  std::string index_copying(const model::meta::MetaIndex& index, const std::string& separator) const;

  // Routines (mysql_builder_routine.cpp).
  std::string build_routine(const model::meta::MetaRoutine& routine) const;
  Strings patch_routine(model::meta::MetaRoutine& routine) const;

  // Databases and schemas (mysql_builder_schema.cpp).
  Strings create_database(model::meta::MetaDatabase& database, bool raw_types) const;
  Strings build_schema(model::meta::MetaSchema& schema, bool raw_types) const;
  Strings patch_database(const model::meta::MetaDatabase& database) const;
  Strings drop_schema(const model::meta::MetaSchema& schema) const;

  // Accounts (mysql_builder_account.cpp).
  Strings build_user(const model::meta::MetaRelation& user) const;
  Strings build_role(const model::meta::MetaRelation& role) const;
  Strings patch_user(const model::meta::MetaRelation& user) const;
  Strings patch_role(const model::meta::MetaRelation& role) const;
  Strings build_grants(const model::meta::MetaRelation& account) const;
  Strings patch_relations(const model::meta::MetaRelation& account) const;
  Strings build_permission_sql(const model::meta::MetaRelation& account, const std::string& object_name) const;
  Strings patch_privileges_sql(const model::meta::MetaRelation& account, const std::string& object_name) const;
  Strings patch_relation_sql(const model::meta::MetaRelation& account, const std::string& key, bool members) const;
  Strings default_roles_sql(const model::meta::MetaRelation& account) const;
  // The ON part of a GRANT for a privilege object name ("TABLE `shop`.`orders`", "`shop`.*").
  std::string privilege_target(const std::string& object_name) const;
  std::string account_clauses(const model::meta::MetaRelation& user, bool patch) const;
};

}  // namespace orvandel::vossa::supports::database::mysql
