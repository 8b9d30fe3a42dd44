/*
 * Answers questions about the MySQL type system and its option lists without touching a server. A
 * request for a kind of metadata goes through one switch and comes back either as literal choices
 * or as SQL text that the caller has to run, so the caller must know which form a kind has. Type
 * questions upper-case the given name first and then compare it with fixed upper-case names, which
 * makes them insensitive to letter case. The mariadb property is the one piece of state that
 * changes an answer, and it must be set before the tablespace query is asked for.
 */
#include "vossa/supports/database/mysql/mysql_inspector.hpp"

#include <array>
#include <string_view>

#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/datetime.h>

#include "marnel/data/data_type.hpp"
#include "orvandel/config.hpp"
#include "vossa/supports/database/builder_text.hpp"

namespace orvandel::vossa::supports::database::mysql {

using builder_text::one_of;
using contracts::database::DbMetaType;
using model::data::DataType;

namespace {

// A native type name and its codes without and with the unsigned attribute.
struct NativeType {
  // Bare type name in upper case, without length or attributes, because the lookup compares it
  // with upper-cased input.
  std::string_view name;
  DataType code;
  // Repeats code where the table makes no difference for unsigned columns, so the lookup can pick
  // a field without a special case.
  DataType unsigned_code;
};

// Searched from the top by get_data_type. Several names share one code, so the table cannot be
// read backwards: MEDIUMINT, INT and INTEGER all give INT, or UINT when unsigned. A type left out
// here is reported as UNKNOWN, and an entry not written in upper case would never match.
constexpr std::array native_types = {
    NativeType{"TINYINT", DataType::TINYINT, DataType::UTINYINT},
    NativeType{"SMALLINT", DataType::SMALLINT, DataType::USMALLINT},
    NativeType{"YEAR", DataType::SMALLINT, DataType::SMALLINT},
    NativeType{"MEDIUMINT", DataType::INT, DataType::UINT},
    NativeType{"INT", DataType::INT, DataType::UINT},
    NativeType{"INTEGER", DataType::INT, DataType::UINT},
    NativeType{"BIGINT", DataType::BIGINT, DataType::UBIGINT},
    NativeType{"ENUM", DataType::ENUM, DataType::ENUM},
    NativeType{"SET", DataType::SET, DataType::SET},
    NativeType{"DECIMAL", DataType::DECIMAL, DataType::DECIMAL},
    NativeType{"NUMERIC", DataType::DECIMAL, DataType::DECIMAL},
    NativeType{"FLOAT", DataType::FLOAT, DataType::FLOAT},
    NativeType{"DOUBLE", DataType::DOUBLE, DataType::DOUBLE},
    NativeType{"REAL", DataType::DOUBLE, DataType::DOUBLE},
    NativeType{"DATE", DataType::DATE, DataType::DATE},
    NativeType{"TIME", DataType::TIME, DataType::TIME},
    NativeType{"DATETIME", DataType::DATETIME, DataType::DATETIME},
    NativeType{"TIMESTAMP", DataType::DATETIME, DataType::DATETIME},
    NativeType{"CHAR", DataType::STRING, DataType::STRING},
    NativeType{"VARCHAR", DataType::STRING, DataType::STRING},
    NativeType{"TINYTEXT", DataType::STRING, DataType::STRING},
    NativeType{"TEXT", DataType::STRING, DataType::STRING},
    NativeType{"MEDIUMTEXT", DataType::STRING, DataType::STRING},
    NativeType{"LONGTEXT", DataType::STRING, DataType::STRING},
    NativeType{"JSON", DataType::JSON, DataType::JSON},
    NativeType{"GEOMETRY", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"POINT", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"LINESTRING", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"POLYGON", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"MULTIPOINT", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"MULTILINESTRING", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"MULTIPOLYGON", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"GEOMETRYCOLLECTION", DataType::GEOMETRY, DataType::GEOMETRY},
    NativeType{"BIT", DataType::BINARY, DataType::BINARY},
    NativeType{"BINARY", DataType::BINARY, DataType::BINARY},
    NativeType{"VARBINARY", DataType::BINARY, DataType::BINARY},
    NativeType{"TINYBLOB", DataType::LARGE_BINARY, DataType::LARGE_BINARY},
    NativeType{"BLOB", DataType::LARGE_BINARY, DataType::LARGE_BINARY},
    NativeType{"MEDIUMBLOB", DataType::LARGE_BINARY, DataType::LARGE_BINARY},
    NativeType{"LONGBLOB", DataType::LARGE_BINARY, DataType::LARGE_BINARY},
    NativeType{"VECTOR", DataType::VECTOR, DataType::VECTOR},
};

// The name in upper case by full Unicode case mapping; empty for text that is not UTF-8.
std::string to_upper(const std::string& text) {
  // Validation comes first because g_utf8_strup expects valid UTF-8. With an explicit length it
  // also rejects text holding a NUL byte. The empty result equals no type name, so callers drop
  // through to their fallback answer.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  // GLib allocates this buffer, so it is copied into the string and then released with g_free.
  gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string result(upper);
  g_free(upper);
  return result;
}

// Translates when called, since N_ merely marks the text for extraction. The result is copied, as
// gettext keeps ownership of what it returns.
std::string heading(const char* text) { return g_dgettext(config::gettext_domain, text); }

// One flat list in display order: an entry that starts with "##" is a group title and the
// lower-case names after it belong to that group. Code that takes a type from this list has to
// skip the titles.
std::vector<std::string> column_types() {
  // The titles are translated anew on each call, so the list cannot be a constant table like
  // native_types.
  return {heading(N_("##Numeric")),
          "bit",
          "boolean",
          "tinyint",
          "smallint",
          "mediumint",
          "int",
          "bigint",
          "float",
          "double",
          "decimal",
          heading(N_("##String")),
          "char",
          "varchar",
          "tinytext",
          "mediumtext",
          "text",
          "longtext",
          "enum",
          "set",
          heading(N_("##Date time")),
          "year",
          "date",
          "time",
          "datetime",
          "timestamp",
          heading(N_("##Binary")),
          "binary",
          "varbinary",
          "tinyblob",
          "mediumblob",
          "blob",
          "longblob",
          heading(N_("##Spatial")),
          "geometry",
          "point",
          "linestring",
          "polygon",
          "multipoint",
          "multilinestring",
          "multipolygon",
          "geometrycollection",
          heading(N_("##JSON")),
          "json",
          heading(N_("##Vector")),
          "vector"};
}

}  // namespace

// The description is built on the first call and kept in a function-local static, whose
// initialisation C++ guarantees to run once even when threads race. The returned reference stays
// valid afterwards.
const model::core::ClassInfo& MySQLInspector::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<MySQLInspector>("OrvandelVossaSupportsDatabaseMySQLInspector")
          .property("mariadb", &MySQLInspector::get_mariadb, &MySQLInspector::set_mariadb)
          .build();
  return info;
}

// The null check logs through GLib's own precondition function, so the message looks like that of
// a failed g_return_val_if_fail, and the caller must still test the result for null.
std::shared_ptr<MySQLInspector> MySQLInspector::create(const std::shared_ptr<contracts::database::IConnection>& conn) {
  if (!conn) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "conn != NULL");
    return nullptr;
  }
  auto inspector = std::make_shared<MySQLInspector>();
  // Assigned to a weak pointer: a connection that owns its inspector does not form a cycle with
  // it.
  inspector->m_conn = conn;
  return inspector;
}

// An entry holding "%s" is a printf-style pattern, which is why literal percent signs in it are
// doubled. A kind with two queries gives the unfiltered one first and the filtered one second. A
// kind without a case gives an empty list, not an error.
std::vector<std::string> MySQLInspector::support(DbMetaType kind) const {
  // The entries that take a filter expect it as an escaped, quoted string literal in place of
  // "%s": the caller's text never reaches the SQL raw.
  switch (kind) {
    case DbMetaType::CHARSET:
      // With the filter 'utf8' the second entry becomes LIKE CONCAT('%', 'utf8', '%'), so it finds
      // character sets whose name contains the text.
      return {"SHOW CHARACTER SET;", "SHOW CHARACTER SET WHERE Charset LIKE CONCAT('%%', %s, '%%');"};
    // Here the filter is the exact name of a character set, not a part of it, because the list
    // wanted is that set's collations.
    case DbMetaType::COLLATION: return {"SHOW COLLATION;", "SHOW COLLATION WHERE Charset = %s;"};
    // The first entry is a shared marker constant for the empty string, the second is SQL's NULL.
    case DbMetaType::COLUMN_DEFAULT: return {contracts::database::EMPTY_STRING_DEFAULT, "NULL"};
    case DbMetaType::COLUMN_TYPE: return column_types();
    case DbMetaType::COMPRESSION: return {"LZ4", "ZLIB", "NONE"};
    case DbMetaType::DATASET_STATEMENT: return {"SELECT", "SHOW"};
    case DbMetaType::EXPLORABLE:
      return {"database", "schema",    "table", "view", "index",      "trigger", "routine",
              "function", "procedure", "user",  "role", "tablespace", "event",   "external"};
    case DbMetaType::FOREIGNKEY_ACTION: return {"CASCADE", "NO ACTION", "RESTRICT", "SET NULL"};
    case DbMetaType::FOREIGNKEY_MATCH: return {"FULL", "PARTIAL", "SIMPLE"};
    case DbMetaType::INDEX_ALGORITHM: return {"DEFAULT", "INPLACE", "COPY"};
    case DbMetaType::INDEX_KEY_BLOCK_SIZE: return {"0", "1", "2", "4", "8", "16"};
    case DbMetaType::INDEX_LOCK: return {"DEFAULT", "NONE", "SHARED", "EXCLUSIVE"};
    case DbMetaType::INDEX_METHOD: return {"BTREE", "HASH"};
    case DbMetaType::INDEX_PARSER:
      return {
          "SELECT PLUGIN_NAME FROM information_schema.`PLUGINS` WHERE PLUGIN_TYPE = 'FTPARSER' ORDER BY "
          "PLUGIN_NAME ASC;"};
    case DbMetaType::INDEX_TYPE: return {"FULLTEXT", "SPATIAL", "UNIQUE"};
    case DbMetaType::INSERT_METHOD: return {"0", "1", "DEFAULT"};
    case DbMetaType::ONCONFLICT: return {"FAIL", "ABORT", "IGNORE", "REPLACE", "ROLLBACK"};
    case DbMetaType::ORDER_NORMAL: return {"ASC", "DESC"};
    case DbMetaType::PLUGIN_AUTH:
      // A plugin can be installed yet disabled, hence the test for ACTIVE as well as for the type.
      return {
          "SELECT PLUGIN_NAME FROM INFORMATION_SCHEMA.PLUGINS WHERE PLUGIN_STATUS = 'ACTIVE' AND PLUGIN_TYPE = "
          "'AUTHENTICATION';"};
    case DbMetaType::ROUTINE_DIRECTION: return {"IN", "OUT", "INOUT"};
    case DbMetaType::ROUTINE_DATA_ACCESS: return {"CONTAINS SQL", "NO SQL", "READS SQL DATA", "MODIFIES SQL DATA"};
    case DbMetaType::ROUTINE_RETURN_TYPE: return {"STRING", "INTEGER", "REAL", "DECIMAL"};
    case DbMetaType::ROUTINE_TYPE: return {"FUNCTION", "PROCEDURE"};
    case DbMetaType::ROW_FORMAT: return {"COMPACT", "COMPRESSED", "DEFAULT", "DYNAMIC", "FIXED", "REDUNDANT"};
    case DbMetaType::SYNC_TRANSFER:
      return {"AUTOINC",     "CHARSET",  "CHECK",           "ENGINE",        "FOREIGN", "INDEX",       "OPTION",
              "PARTITION",   "PRIMARY",  "TRIGGER",         "UNIQUE",        "BLOB",    "INSERT",      "LOCK_TARGET",
              "TRANSACTION", "CONTINUE", "CREATE_DATABASE", "CREATE_SCHEMA", "DEFINER", "DROP_OBJECT", "LOCK_SOURCE"};
    case DbMetaType::SYNC_STRUCTURE:
      return {"AUTOINC", "CHARSET", "CHECK",  "ENGINE",  "FOREIGN", "INDEX",    "OPTION",     "PARTITION",
              "PRIMARY", "TRIGGER", "UNIQUE", "DEFINER", "EVENT",   "FUNCTION", "IDENTIFIER", "VIEW"};
    case DbMetaType::SYNC_DATA: return {"DELETE", "INSERT", "UPDATE", "CONTINUE", "DISABLE_TRIGGERS"};
    case DbMetaType::TABLE_ENGINE:
      // The default engine reports DEFAULT instead of YES in the support column, so the test
      // excludes NO and does not ask for YES.
      return {"SELECT ENGINE FROM information_schema.`ENGINES` WHERE support <> 'NO' ORDER BY ENGINE ASC;"};
    case DbMetaType::TABLE_STORAGE: return {"DEFAULT", "DISK", "MEMORY"};
    case DbMetaType::TABLE_TABLESPACE:
      // MariaDB never fills information_schema.FILES; its InnoDB catalogue names the same tablespaces.
      if (m_mariadb)
        return {
            "SELECT DISTINCT (NAME) AS TABLESPACE FROM information_schema.INNODB_SYS_TABLESPACES WHERE NAME "
            "like CONCAT('%%', %s, '%%');"};
      // FILES has a row per file, and a tablespace may have several, so DISTINCT reduces them to
      // one name. Unlike the character sets, tablespaces have no unfiltered query: an empty filter
      // literal gives LIKE '%%', which matches every name that is not NULL.
      return {
          "SELECT DISTINCT (TABLESPACE_NAME) AS TABLESPACE FROM information_schema.FILES WHERE "
          "FILE_TYPE='TABLESPACE' AND TABLESPACE_NAME like CONCAT('%%', %s, '%%');"};
    // The "%s" is the place of the returned expression. The procedure template has no such slot
    // because a procedure has no RETURN.
    case DbMetaType::TEMPLATE_FUNCTION: return {"  # Routine body\n  \n  RETURN %s;"};
    case DbMetaType::TEMPLATE_PROCEDURE: return {"  # Routine body\n  "};
    case DbMetaType::TRIGGER_FIRE_EVENT: return {"DELETE", "INSERT", "UPDATE"};
    case DbMetaType::TRIGGER_FIRE_TIME: return {"AFTER", "BEFORE"};
    case DbMetaType::TRIGGER_ORDER: return {"FOLLOWS", "PRECEDES"};
    case DbMetaType::TRIGGER_TEMPLATE: return {""};
    case DbMetaType::USER:
      // Gives accounts as user@host, the form that MySQLStatement splits again when it writes an
      // account into a statement.
      return {"SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` ORDER BY username ASC"};
    case DbMetaType::VIRTUAL_TYPE: return {"STORED", "VIRTUAL"};
    case DbMetaType::VIEW_ALGORITHM: return {"UNDEFINED", "MERGE", "TEMPTABLE"};
    case DbMetaType::VIEW_SECURITY: return {"DEFINER", "INVOKER"};
    case DbMetaType::VIEW_CHECK_OPTION: return {"CASCADED", "LOCAL"};
    case DbMetaType::YESNO_DEFAULT: return {"N", "Y", "DEFAULT"};
    default: return {};
  }
}

// Returns SQL literal text, with its quotes where it has them, ready to stand in a statement. The
// name must be bare: "int(11)" equals none of the names and would get the final empty-string
// literal, as do character, JSON and spatial types.
std::string MySQLInspector::get_type_default(const std::string& native_type) const {
  const std::string name = to_upper(native_type);
  if (one_of(name, {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "YEAR"})) return "0";
  if (one_of(name, {"FLOAT", "DOUBLE", "REAL", "DECIMAL", "NUMERIC"})) return "0.0";
  // The quotes are part of the format, so the result is already a literal. The time is that of the
  // client's local zone, not the server's; TIME gives for example '14:05:09'.
  if (name == "DATE") return Glib::DateTime::create_now_local().format("'%Y-%m-%d'");
  if (name == "TIME") return Glib::DateTime::create_now_local().format("'%H:%M:%S'");
  if (one_of(name, {"DATETIME", "TIMESTAMP"})) return Glib::DateTime::create_now_local().format("'%Y-%m-%d %H:%M:%S'");
  if (one_of(name, {"BIT", "BINARY", "VARBINARY", "TINYBLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"})) return "0x0000";
  return "''";
}

// The unsigned attribute has to come through the flag, not in the name: "bigint" with true gives
// UBIGINT, while "bigint unsigned" matches nothing and gives UNKNOWN. For a type such as YEAR the
// flag makes no difference.
int MySQLInspector::get_data_type(const std::string& native_type, bool is_unsigned) const {
  const std::string name = to_upper(native_type);
  for (const auto& type : native_types)
    if (type.name == name) return model::data::to_int(is_unsigned ? type.unsigned_code : type.code);
  return model::data::to_int(DataType::UNKNOWN);
}

// Not the inverse of get_data_type, since several names fold into one code: "mediumint" becomes
// INT and returns as INTEGER, and "text" becomes STRING and returns as VARCHAR. Names come without
// length or precision, so VARCHAR still needs its length before it can define a column.
std::string MySQLInspector::get_sql_type(int data_type) const {
  switch (static_cast<DataType>(data_type)) {
    case DataType::BOOLEAN: return "BOOLEAN";
    case DataType::TINYINT: return "TINYINT";
    case DataType::SMALLINT: return "SMALLINT";
    case DataType::INT: return "INTEGER";
    case DataType::BIGINT: return "BIGINT";
    case DataType::UTINYINT: return "TINYINT UNSIGNED";
    case DataType::USMALLINT: return "SMALLINT UNSIGNED";
    case DataType::UINT: return "INTEGER UNSIGNED";
    case DataType::UBIGINT: return "BIGINT UNSIGNED";
    case DataType::ENUM: return "ENUM";
    case DataType::SET: return "SET";
    case DataType::DECIMAL: return "DECIMAL";
    case DataType::FLOAT: return "FLOAT";
    case DataType::DOUBLE: return "DOUBLE";
    case DataType::DATE: return "DATE";
    case DataType::TIME: return "TIME";
    case DataType::DATETIME: return "DATETIME";
    case DataType::TIMESTAMP:
    case DataType::STRING:
    case DataType::XML: return "VARCHAR";
    case DataType::LONG_STRING: return "LONGTEXT";
    case DataType::JSON: return "JSON";
    case DataType::GEOMETRY: return "GEOMETRY";
    // A BIT column's name does not come back from its code: every short binary type is written as BLOB.
    case DataType::BINARY:
    case DataType::RAW: return "BLOB";
    case DataType::LARGE_BINARY: return "LONGBLOB";
    case DataType::VECTOR: return "VECTOR";
    // UNKNOWN and codes without a case end here, so the caller gets a type name and no sign that
    // the code was not recognised.
    default: return "VARCHAR";
  }
}

}  // namespace orvandel::vossa::supports::database::mysql
