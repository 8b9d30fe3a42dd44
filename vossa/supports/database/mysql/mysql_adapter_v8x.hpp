#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/database/adapter.hpp"

#include <glibmm/refptr.h>

namespace orvandel::model::data {
class TableModel;
}
namespace orvandel::model::meta {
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

namespace orvandel::vossa::supports::database::mysql {

class CatalogueRows;

// Fills meta objects from the catalogue of a MySQL 8 (or later) or MariaDB server; MariaDB gets the
// forms of the queries that work there and the same values in the same places.
//
// A fill reads in the session's mode without the flags that change how the server prints a
// definition (MySQLCatalogue::reading_mode), set for the fill alone and put back after it, so that
// view texts and expressions read the same whatever the session's ANSI_QUOTES, ANSI or ORACLE.
//
// Where a whole schema is filled, each kind of detail is read with one query for the schema (not
// one per table), so a deep fill costs a handful of queries plus one per view (and one for the
// partitions, when a table is partitioned, and one per Aria table that reports TRANSACTIONAL=1).
//
// What a fill writes, by kind (attribute keys are upper case, flags "true"/"false"):
//   database   "CHARACTER", "COLLATE", "ENCRYPTION", "READONLY"; one schema named like it
//   schema     tables and views in name order; with `detailed` also routines and events
//   table      columns; with `detailed` indexes, triggers, foreign keys (one per constraint), checks
//              and the options "ENGINE", "ROW_FORMAT", "AVG_ROW_LENGTH", "AUTO_INCREMENT",
//              "COLLATE", "CHARACTER SET" and each create option. Beside them:
//              "IMPLICIT_OPTIONS"  the status values the table's definition did not give, as
//                                  "KEY=value" items joined by "," ("ROW_FORMAT=DYNAMIC,
//                                  AVG_ROW_LENGTH=0", and an Aria table's "TRANSACTIONAL=1"
//                                  that its CREATE text does not state): shown, but not part
//                                  of the table's DDL
//              "PARTITION_BY"      a partitioned table's PARTITION BY clause, as the partition
//                                  catalogue states it (absent where it cannot: SYSTEM_TIME)
//              "SYSTEM_VERSIONING" "true" for a MariaDB system-versioned table (listed with the
//                                  tables); its period columns have the expression ROW START
//                                  and ROW END
//   column     "DEFAULT_EXPRESSION" for every column with a default: "true" when the default is
//              NULL or an expression (written as it is), "false" for a literal (written quoted);
//              the default NULL and the text 'NULL' differ only here. "INVISIBLE": hidden from
//              SELECT *. "WITHOUT_SYSTEM_VERSIONING" "true": a column whose changes keep no history.
//              "ZERO_LENGTH" "true": CHAR, VARCHAR, BINARY or VARBINARY declared with length 0
//   check      "LEVEL" (MariaDB 10.5.10 and later): "Column" for a column's own check (named
//              after it; a JSON column's JSON_VALID check is one), "Table" otherwise
//   index      "USING", "VISIBLE"; the single-index fill also "KEY_BLOCK_SIZE", "PARSER",
//              "ENGINE_ATTRIBUTE", "SECONDARY_ENGINE_ATTRIBUTE", "ALGORITHM", "LOCK" (empty)
//   trigger    definer (for a table's triggers too); "BODY": the statement exactly as the server
//              keeps it (the body property may have lost its BEGIN and END); "ACTION_ORDER"; of
//              several triggers of one table, timing and event, each has the order "FOLLOWS" and
//              the name of the one before it, the first "PRECEDES" and the name of the second
//   view       "CHECK", "ALGORITHM", "DEFINER", "SECURITY"
//   routine    "LANGUAGE", "DETERMINISTIC", "DATA_ACCESS", "SECURITY", "DEFINER"; parameters as
//              "MODE name type" (a name that is no plain word back-quoted); and, beside the
//              stripped body and the bare return type:
//              "BODY"              the body exactly as the server keeps it
//              "RETURNS"           the return type with its character set and collation
//              "PARAMETER_LIST"    the parameter list as it was written (MariaDB, where the
//                                  account may read mysql.proc); elsewhere, when a parameter has
//                                  a character set, the declarations as the catalogue states them,
//                                  with character sets (and collations, but not before MySQL 8)
//              "AGGREGATE"         a MariaDB function that reads its group row by row (from
//                                  mysql.proc likewise)
//   event      its schedule in CREATE EVENT's words (a composite interval value quoted:
//              EVERY '1:30' HOUR_MINUTE), completion, state and body as the server keeps it;
//              "TIME_ZONE": the zone its schedule's times are in
//   external   "SONAME", "AGGREGATE"
//   user       "PLUGIN", "SSL_TYPE", "X509_CIPHER", "X509_ISSUER", "X509_SUBJECT",
//              "MAX_QUERIES_PER_HOUR", "MAX_UPDATES_PER_HOUR", "MAX_CONNECTIONS_PER_HOUR",
//              "MAX_USER_CONNECTIONS", "PASSWORD_POLICY", "PASSWORD_INTERVAL"
//   user, role "ROLES", "DEFAULTS", "MEMBERS" and the privilege map ("SERVER", "OBJECT" and one key
//              per object: "DATABASE:db.*", "FUNCTION:db.name", "PROCEDURE:db.name",
//              "TABLE:db.table", "COLUMN:db.table.column"; each name part written as
//              `PrivilegeKey` escapes it)
class MySQLAdapterV8x : public Adapter {
public:
  explicit MySQLAdapterV8x(const std::shared_ptr<contracts::database::IConnection>& connection);
  // Null, with a critical message, for a null connection.
  static std::shared_ptr<MySQLAdapterV8x> create(const std::shared_ptr<contracts::database::IConnection>& connection);

  void fill_meta_object(model::meta::MetaObject& meta_object, bool deep, bool detailed) override;
  void fill_declared_methods(model::meta::MetaTable& table) override;
  // Past a few keyed tables their CREATE texts are read ahead on copies of the connection.
  void fill_declared_methods(const std::vector<std::shared_ptr<model::meta::MetaTable>>& tables) override;
  // The size of a schema whose detail queries are read side by side (1000 tables), and how many of
  // its tables each of those reads names (250).
  void set_side_by_side_tables(std::size_t tables, std::size_t per_read = 250) {
    m_side_by_side_tables = tables;
    m_tables_per_read = per_read;
  }
  void load_privileges(std::map<std::string, std::string>& matrix, const std::vector<std::string>& levels) override;

  virtual void fill_meta_database(model::meta::MetaDatabase& database, bool deep, bool detailed);
  // The role relations of a user or role: "ROLES", "DEFAULTS" and "MEMBERS".
  virtual void load_relation(model::meta::MetaRelation& relation);
  void fill_meta_schema(model::meta::MetaSchema& schema, bool deep, bool detailed);
  // The check constraints of one table, and its options.
  void fill_schema_table_check(model::meta::MetaTable& table);
  void fill_schema_table_options(model::meta::MetaTable& table);

protected:
  // Tables of one schema filled together: by name; `only` names the one table read, or is empty
  // when every table of the schema is, or `listed` every table of `tables` is.
  struct TableSet {
    std::string schema;
    std::string only;
    std::map<std::string, model::meta::MetaTable*> tables;
    bool listed = false;
  };

  virtual void fill_checks(TableSet& set);
  // The catalogue queries of a table set (an empty text where the server has no such catalogue).
  std::string columns_query(const TableSet& set);
  // The column of the column query that holds a geometry's spatial reference system.
  std::string srid_column();
  // A geometry column's spatial reference system ("SRID"), where the server keeps it apart.
  void fill_reference_systems(TableSet& set);
  std::string indexes_query(const TableSet& set);
  std::string triggers_query(const TableSet& set);
  // The rules, then the columns, of the foreign keys.
  std::pair<std::string, std::string> foreign_key_queries(const TableSet& set);
  virtual std::string checks_query(const TableSet& set);
  std::string options_query(const TableSet& set);
  // The visibility and expression columns of the index query.
  virtual std::string index_extras() const;

  // The rows of a catalogue query, from those read ahead when there.
  CatalogueRows query(const std::string& sql);
  std::string literal(std::string_view text);
  bool is_mariadb();
  // An object the caller named is not on the server (the tree may show one dropped since): an
  // error for the caller to show, not an empty object.
  [[noreturn]] static void missing(const std::string& schema, const std::string& name);

  void fill_meta_table(model::meta::MetaTable& table, bool detailed);
  void fill_meta_view(model::meta::MetaView& view);
  void fill_meta_routine(model::meta::MetaRoutine& routine);
  void fill_meta_event(model::meta::MetaEvent& event);
  void fill_meta_index(model::meta::MetaIndex& index);
  void fill_meta_trigger(model::meta::MetaTrigger& trigger);
  void fill_meta_external(model::meta::MetaRoutine& routine);
  void fill_meta_user(model::meta::MetaRelation& user);
  void fill_meta_role(model::meta::MetaRelation& role);

private:
  // The copies of the connection a large table set's detail queries are read ahead on.
  static constexpr int READ_AHEAD_CONNECTIONS = 3;
  std::atomic<std::size_t> m_side_by_side_tables{1000};
  std::atomic<std::size_t> m_tables_per_read{250};
  // Starts reading the detail queries of the sets ahead for query(), a set at a time on a copy of
  // the connection, while this thread fills what has arrived.
  void read_ahead(const std::vector<TableSet>& sets);
  // Starts reading `groups` of queries ahead for query(), a group at a time on a copy of the
  // connection, in the reading mode; nothing when no copy opens.
  void read_ahead(std::vector<std::vector<std::string>> groups);
  void fill_tables(TableSet& set, bool detailed);
  void fill_details(TableSet& set, bool detailed);
  // The condition that restricts a catalogue query to the set's tables, by the given column.
  std::string tables_condition(const TableSet& set, const char* column);
  void fill_columns(TableSet& set);
  // The columns of the views of a schema, all of them or the one named, read as a table's.
  void fill_view_columns(const std::string& schema, const std::vector<model::meta::MetaView*>& views,
                         const std::string& only);
  void fill_indexes(TableSet& set);
  void fill_triggers(TableSet& set);
  void fill_foreign_keys(TableSet& set);
  void fill_options(TableSet& set);
  void fill_partitions(const std::string& schema, const std::vector<model::meta::MetaTable*>& tables);
  // The index methods the tables' definitions state where the catalogue cannot tell them
  // ("PRIMARY_USING" of a table, "DECLARED_USING" of an index), from a keyed table's CREATE text:
  // each table's with `every`, else those whose engine has two methods.
  void fill_declared_methods(TableSet& set, bool every = false);
  // Runs `fill` with the session in the mode definitions are read in, put back afterwards.
  void read_in_mode(const std::function<void()>& fill);
  // Whether the table has an index or a primary key, whose method its CREATE text may state.
  static bool has_keys(const model::meta::MetaTable& table);
  // The query of a table's CREATE text, one text for the read-ahead and its reader.
  static std::string show_create_query(const std::string& schema, const std::string& table);
  // Routines and events of a schema, all of them or the one named.
  void fill_routines(const std::string& schema, const std::vector<model::meta::MetaRoutine*>& routines,
                     const std::string& only);
  // The parameter lists as written, of the routines found (keyed "TYPE:name").
  void fill_parameter_lists(const std::string& schema, const std::map<std::string, model::meta::MetaRoutine*>& found,
                            const std::string& only);
  // Returns how many of `events` were found.
  std::size_t fill_events(const std::string& schema, const std::vector<model::meta::MetaEvent*>& events,
                          const std::string& only);
  // `body` (read from the catalogue tables) as it was written, from the object's SHOW CREATE text
  // (`kind` PROCEDURE, FUNCTION, TRIGGER or EVENT); `body` itself where the two cannot differ or
  // the text cannot be read.
  std::string written_body(const char* kind, const std::string& schema, const std::string& name,
                           const std::string& body);
  void load_account_privileges(model::meta::MetaRelation& relation);
  std::string global_privileges(const std::string& user, const std::string& host);

  // The fill of fill_meta_object, whose queries run in the reading mode.
  void fill_object(model::meta::MetaObject& meta_object, bool deep, bool detailed);
  // The fill running on this thread (an adapter is shared by threads): the session's own mode and
  // the one it reads in (MySQLCatalogue::reading_mode), which the copies that read ahead take too.
  struct Reading {
    std::shared_ptr<contracts::database::IConnection> connection;
    bool prepared = false;
    std::string own;
    std::string mode;
    // Held while the two differ.
    std::unique_ptr<contracts::database::IConnection::Hold> hold;
  };
  // None outside a fill.
  static Reading*& reading();
  // Before a fill's first query: puts the session in the reading mode, holding the connection
  // until the fill puts the session's own mode back.
  void prepare_reading();
  // The queries read ahead for the fill running on this thread (an adapter is shared by threads).
  struct ReadAhead;
  static std::shared_ptr<ReadAhead>& reading_ahead();
};

}  // namespace orvandel::vossa::supports::database::mysql
