/*
 * Describes what a MySQL or MariaDB server offers to the rest of the program: the choices for each
 * kind of metadata, and the translation between native type names, data type codes and default
 * values. The answers come from fixed tables and texts, and no query is run here. Where a choice
 * depends on the server's contents, support returns the SQL that lists it, and the caller has to
 * run it. An inspector is made by create, which attaches the connection; the `mariadb` property
 * selects the tablespace query. Type names are brought to upper case before they are looked up.
 */
#include "vossa/supports/database/mysql/my_sql_inspector.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include <glib.h>
#include <glib/gi18n.h>
#include <glibmm/datetime.h>

#include "orvandel/config.hpp"

namespace orvandel::vossa::supports::database::mysql {

using contracts::database::DbMetaType;

namespace {

// Data type codes of the data models.
constexpr int TYPE_NONE = 0;
// No row of native_types holds this code, so get_data_type does not return it; get_sql_type still
// accepts it.
constexpr int TYPE_BOOLEAN = 2;
constexpr int TYPE_TINYINT = 4;
constexpr int TYPE_SMALLINT = 5;
constexpr int TYPE_INTEGER = 6;
constexpr int TYPE_BIGINT = 7;
constexpr int TYPE_UTINYINT = 8;
constexpr int TYPE_USMALLINT = 9;
constexpr int TYPE_UINTEGER = 10;
constexpr int TYPE_UBIGINT = 11;
constexpr int TYPE_ENUM = 12;
constexpr int TYPE_SET = 14;
constexpr int TYPE_DECIMAL = 15;
constexpr int TYPE_FLOAT = 17;
constexpr int TYPE_DOUBLE = 18;
constexpr int TYPE_DATE = 19;
constexpr int TYPE_TIME = 20;
constexpr int TYPE_DATETIME = 21;
constexpr int TYPE_TIMESTAMP = 22;
constexpr int TYPE_STRING = 24;
// LONGTEXT is read as TYPE_STRING in native_types, so this code matters just on the way back, in
// get_sql_type.
constexpr int TYPE_LONG_STRING = 26;
constexpr int TYPE_FIXED_STRING = 27;
constexpr int TYPE_JSON = 28;
constexpr int TYPE_GEOMETRY = 29;
constexpr int TYPE_BINARY = 31;
constexpr int TYPE_LARGE_BINARY = 32;
constexpr int TYPE_OTHER_BINARY = 33;
constexpr int TYPE_VECTOR = 37;

// A native type name and its codes without and with the unsigned attribute.
struct NativeType {
  // Must be in upper case and without a width, since get_data_type compares it with an upper-cased
  // name for equality.
  std::string_view name;
  int code;
  // Equal to `code` for types that have no separate unsigned code, so the flag then changes
  // nothing: DECIMAL gives TYPE_DECIMAL either way.
  int unsigned_code;
};

// The array's size is deduced, so a new row needs no count. Several names may share a code
// (MEDIUMINT, INT and INTEGER are all TYPE_INTEGER), which is why a code cannot give back the
// exact name.
constexpr std::array native_types = {
    NativeType{"TINYINT", TYPE_TINYINT, TYPE_UTINYINT},
    NativeType{"SMALLINT", TYPE_SMALLINT, TYPE_USMALLINT},
    NativeType{"YEAR", TYPE_SMALLINT, TYPE_SMALLINT},
    NativeType{"MEDIUMINT", TYPE_INTEGER, TYPE_UINTEGER},
    NativeType{"INT", TYPE_INTEGER, TYPE_UINTEGER},
    NativeType{"INTEGER", TYPE_INTEGER, TYPE_UINTEGER},
    NativeType{"BIGINT", TYPE_BIGINT, TYPE_UBIGINT},
    NativeType{"ENUM", TYPE_ENUM, TYPE_ENUM},
    NativeType{"SET", TYPE_SET, TYPE_SET},
    NativeType{"DECIMAL", TYPE_DECIMAL, TYPE_DECIMAL},
    NativeType{"NUMERIC", TYPE_DECIMAL, TYPE_DECIMAL},
    NativeType{"FLOAT", TYPE_FLOAT, TYPE_FLOAT},
    NativeType{"DOUBLE", TYPE_DOUBLE, TYPE_DOUBLE},
    NativeType{"REAL", TYPE_DOUBLE, TYPE_DOUBLE},
    NativeType{"DATE", TYPE_DATE, TYPE_DATE},
    NativeType{"TIME", TYPE_TIME, TYPE_TIME},
    NativeType{"DATETIME", TYPE_DATETIME, TYPE_DATETIME},
    NativeType{"TIMESTAMP", TYPE_DATETIME, TYPE_DATETIME},
    NativeType{"CHAR", TYPE_STRING, TYPE_STRING},
    NativeType{"VARCHAR", TYPE_STRING, TYPE_STRING},
    NativeType{"TINYTEXT", TYPE_STRING, TYPE_STRING},
    NativeType{"TEXT", TYPE_STRING, TYPE_STRING},
    NativeType{"MEDIUMTEXT", TYPE_STRING, TYPE_STRING},
    NativeType{"LONGTEXT", TYPE_STRING, TYPE_STRING},
    NativeType{"JSON", TYPE_JSON, TYPE_JSON},
    NativeType{"GEOMETRY", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"POINT", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"LINESTRING", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"POLYGON", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"MULTIPOINT", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"MULTILINESTRING", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"MULTIPOLYGON", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"GEOMETRYCOLLECTION", TYPE_GEOMETRY, TYPE_GEOMETRY},
    NativeType{"BIT", TYPE_BINARY, TYPE_BINARY},
    NativeType{"BINARY", TYPE_BINARY, TYPE_BINARY},
    NativeType{"VARBINARY", TYPE_BINARY, TYPE_BINARY},
    NativeType{"TINYBLOB", TYPE_LARGE_BINARY, TYPE_LARGE_BINARY},
    NativeType{"BLOB", TYPE_LARGE_BINARY, TYPE_LARGE_BINARY},
    NativeType{"MEDIUMBLOB", TYPE_LARGE_BINARY, TYPE_LARGE_BINARY},
    NativeType{"LONGBLOB", TYPE_LARGE_BINARY, TYPE_LARGE_BINARY},
    NativeType{"VECTOR", TYPE_VECTOR, TYPE_VECTOR},
};

// The name in upper case by full Unicode case mapping; empty for text that is not UTF-8.
std::string to_upper(const std::string& text) {
  // g_utf8_strup requires valid UTF-8, so other bytes are turned away first. The empty result
  // matches no type name, which sends callers to their fallback.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  // GLib allocates the new string; it is copied into `result` and must then be released with
  // g_free.
  gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string result(upper);
  g_free(upper);
  return result;
}

// An exact comparison, so `name` has to be in upper case already, as to_upper returns it.
bool is_one_of(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Looks the text up in the program's own message domain at the time of the call. N_ at the callers
// just marks the literals for extraction and does not translate them.
std::string heading(const char* text) { return g_dgettext(config::gettext_domain, text); }

// Built anew on each call, so the headings follow the language in use. A heading comes directly
// before the types of its group, and the "##" in front tells it from a type name, so the order of
// the entries carries meaning.
std::vector<std::string> column_types() {
  return {heading(N_("##Numeric")), "bit", "boolean", "tinyint", "smallint", "mediumint", "int", "bigint",
          "float", "double", "decimal",
          heading(N_("##String")), "char", "varchar", "tinytext", "mediumtext", "text", "longtext", "enum", "set",
          heading(N_("##Date time")), "year", "date", "time", "datetime", "timestamp",
          heading(N_("##Binary")), "binary", "varbinary", "tinyblob", "mediumblob", "blob", "longblob",
          heading(N_("##Spatial")), "geometry", "point", "linestring", "polygon", "multipoint", "multilinestring",
          "multipolygon", "geometrycollection",
          heading(N_("##JSON")), "json",
          heading(N_("##Vector")), "vector"};
}

}  // namespace

// The static local is built on the first call and shared from then on, so the returned reference
// stays valid. C++ makes that first initialisation safe across threads.
const model::core::ClassInfo& MySQLInspector::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<MySQLInspector>("OrvandelVossaSupportsDatabaseMySQLInspector")
          .property("mariadb", &MySQLInspector::get_mariadb, &MySQLInspector::set_mariadb)
          .build();
  return info;
}

std::shared_ptr<MySQLInspector> MySQLInspector::create(
    const std::shared_ptr<contracts::database::IConnection>& conn) {
  if (!conn) {
    // Logs the failed precondition the way GLib's own argument checks do. The caller gets nullptr
    // and has to test for it.
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "conn != NULL");
    return nullptr;
  }
  auto inspector = std::make_shared<MySQLInspector>();
  // The constructor takes no connection, so it is attached here, before the object is handed out.
  inspector->m_conn = conn;
  return inspector;
}

// The strings are of different sorts, depending on `kind`: plain choices, a query whose rows are
// the choices, or a text with "%s" to fill in. Nothing in the result tells them apart, so the
// caller must know which sort a kind gives.
std::vector<std::string> MySQLInspector::support(DbMetaType kind) const {
  // The entries that take a filter expect it as an escaped, quoted string literal in place of
  // "%s": the caller's text never reaches the SQL raw.
  switch (kind) {
    case DbMetaType::CHARSET:
      // The position matters: the first query lists everything, the second takes a filter. It is a
      // printf-style format, so "%%" comes out as "%": with 'utf8' filled in it reads LIKE
      // CONCAT('%', 'utf8', '%').
      return {"SHOW CHARACTER SET;", "SHOW CHARACTER SET WHERE Charset LIKE CONCAT('%%', %s, '%%');"};
    case DbMetaType::COLLATION:
      // The same pair of plain and filtered query as for CHARSET, but the filter is an exact
      // character set name and not a part of one.
      return {"SHOW COLLATION;", "SHOW COLLATION WHERE Charset = %s;"};
    case DbMetaType::COLUMN_DEFAULT:
      // The same marker that MySQLCatalogue::column_default stores for an empty default, so a
      // loaded column matches this entry.
      return {contracts::database::EMPTY_STRING_DEFAULT, "NULL"};
    case DbMetaType::COLUMN_TYPE:
      return column_types();
    case DbMetaType::COMPRESSION:
      return {"LZ4", "ZLIB", "NONE"};
    case DbMetaType::DATASET_STATEMENT:
      return {"SELECT", "SHOW"};
    case DbMetaType::EXPLORABLE:
      return {"database", "schema",   "table", "view", "index",      "trigger", "routine",
              "function", "procedure", "user", "role", "tablespace", "event",   "external"};
    case DbMetaType::FOREIGNKEY_ACTION:
      return {"CASCADE", "NO ACTION", "RESTRICT", "SET NULL"};
    case DbMetaType::FOREIGNKEY_MATCH:
      return {"FULL", "PARTIAL", "SIMPLE"};
    case DbMetaType::INDEX_ALGORITHM:
      return {"DEFAULT", "INPLACE", "COPY"};
    case DbMetaType::INDEX_KEY_BLOCK_SIZE:
      return {"0", "1", "2", "4", "8", "16"};
    case DbMetaType::INDEX_LOCK:
      return {"DEFAULT", "NONE", "SHARED", "EXCLUSIVE"};
    case DbMetaType::INDEX_METHOD:
      return {"BTREE", "HASH"};
    case DbMetaType::INDEX_PARSER:
      // One entry that is itself a query: full-text parsers are plugins, so the list depends on
      // what the server has installed.
      return {"SELECT PLUGIN_NAME FROM information_schema.`PLUGINS` WHERE PLUGIN_TYPE = 'FTPARSER' ORDER BY "
              "PLUGIN_NAME ASC;"};
    case DbMetaType::INDEX_TYPE:
      return {"FULLTEXT", "SPATIAL", "UNIQUE"};
    case DbMetaType::INSERT_METHOD:
      return {"0", "1", "DEFAULT"};
    case DbMetaType::ONCONFLICT:
      return {"FAIL", "ABORT", "IGNORE", "REPLACE", "ROLLBACK"};
    case DbMetaType::ORDER_NORMAL:
      return {"ASC", "DESC"};
    case DbMetaType::PLUGIN_AUTH:
      return {"SELECT PLUGIN_NAME FROM INFORMATION_SCHEMA.PLUGINS WHERE PLUGIN_STATUS = 'ACTIVE' AND PLUGIN_TYPE = "
              "'AUTHENTICATION';"};
    case DbMetaType::ROUTINE_DIRECTION:
      return {"IN", "OUT", "INOUT"};
    case DbMetaType::ROUTINE_DATA_ACCESS:
      // MySQLBuilder's data_access accepts exactly these four phrases and drops others, so the two
      // lists must change together.
      return {"CONTAINS SQL", "NO SQL", "READS SQL DATA", "MODIFIES SQL DATA"};
    case DbMetaType::ROUTINE_RETURN_TYPE:
      // These are the return types of loadable functions, the same four that build_routine accepts
      // before it falls back to STRING.
      return {"STRING", "INTEGER", "REAL", "DECIMAL"};
    case DbMetaType::ROUTINE_TYPE:
      return {"FUNCTION", "PROCEDURE"};
    case DbMetaType::ROW_FORMAT:
      return {"COMPACT", "COMPRESSED", "DEFAULT", "DYNAMIC", "FIXED", "REDUNDANT"};
    case DbMetaType::SYNC_TRANSFER:
      return {"AUTOINC", "CHARSET",     "CHECK",       "ENGINE",          "FOREIGN",       "INDEX",   "OPTION",
              "PARTITION", "PRIMARY",   "TRIGGER",     "UNIQUE",          "BLOB",          "INSERT",  "LOCK_TARGET",
              "TRANSACTION", "CONTINUE", "CREATE_DATABASE", "CREATE_SCHEMA", "DEFINER",     "DROP_OBJECT",
              "LOCK_SOURCE"};
    case DbMetaType::SYNC_STRUCTURE:
      return {"AUTOINC", "CHARSET", "CHECK", "ENGINE",  "FOREIGN", "INDEX",    "OPTION",     "PARTITION",
              "PRIMARY", "TRIGGER", "UNIQUE", "DEFINER", "EVENT",   "FUNCTION", "IDENTIFIER", "VIEW"};
    case DbMetaType::SYNC_DATA:
      return {"DELETE", "INSERT", "UPDATE"};
    case DbMetaType::TABLE_ENGINE:
      // Engines that the server knows but was built without are reported with support 'NO' and are
      // left out.
      return {"SELECT ENGINE FROM information_schema.`ENGINES` WHERE support <> 'NO' ORDER BY ENGINE ASC;"};
    case DbMetaType::TABLE_STORAGE:
      return {"DEFAULT", "DISK", "MEMORY"};
    case DbMetaType::TABLE_TABLESPACE:
      // MariaDB never fills information_schema.FILES; its InnoDB catalogue names the same tablespaces.
      if (m_mariadb)
        return {"SELECT DISTINCT (NAME) AS TABLESPACE FROM information_schema.INNODB_SYS_TABLESPACES WHERE NAME "
                "like CONCAT('%%', %s, '%%');"};
      // Has one "%s", like the MariaDB query above, and names its column TABLESPACE too, so
      // callers can treat both alike.
      return {"SELECT DISTINCT (TABLESPACE_NAME) AS TABLESPACE FROM information_schema.FILES WHERE "
              "FILE_TYPE='TABLESPACE' AND TABLESPACE_NAME like CONCAT('%%', %s, '%%');"};
    case DbMetaType::TEMPLATE_FUNCTION:
      // Here "%s" stands for the value to return and not for a filter. The procedure template
      // below has no placeholder.
      return {"  # Routine body\n  \n  RETURN %s;"};
    case DbMetaType::TEMPLATE_PROCEDURE:
      return {"  # Routine body\n  "};
    case DbMetaType::TRIGGER_FIRE_EVENT:
      return {"DELETE", "INSERT", "UPDATE"};
    case DbMetaType::TRIGGER_FIRE_TIME:
      return {"AFTER", "BEFORE"};
    case DbMetaType::TRIGGER_ORDER:
      return {"FOLLOWS", "PRECEDES"};
    case DbMetaType::TRIGGER_TEMPLATE:
      return {""};
    case DbMetaType::USER:
      // Gives accounts as bare user@host, the form that MySQLCatalogue::unquote_account also
      // produces.
      return {"SELECT CONCAT(`user`, '@', `host`) username FROM `mysql`.`user` ORDER BY username ASC"};
    case DbMetaType::VIRTUAL_TYPE:
      return {"STORED", "VIRTUAL"};
    case DbMetaType::VIEW_ALGORITHM:
      return {"UNDEFINED", "MERGE", "TEMPTABLE"};
    case DbMetaType::VIEW_SECURITY:
      return {"DEFINER", "INVOKER"};
    case DbMetaType::VIEW_CHECK_OPTION:
      // The same two words that MySQLCatalogue::parse_create_view stores in `check`.
      return {"CASCADED", "LOCAL"};
    case DbMetaType::YESNO_DEFAULT:
      return {"N", "Y", "DEFAULT"};
    default:
      // A kind without a case here gives an empty list, not an error.
      return {};
  }
}

// Returns SQL text that is ready to use, quotes included: "int" gives 0, "double" gives 0.0 and
// "varchar" gives ''. The name must come without a width, because "int(11)" equals none of the
// names and would get the string default.
std::string MySQLInspector::get_type_default(const std::string& native_type) const {
  const std::string name = to_upper(native_type);
  if (is_one_of(name, {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "YEAR"})) return "0";
  if (is_one_of(name, {"FLOAT", "DOUBLE", "REAL", "DECIMAL", "NUMERIC"})) return "0.0";
  // The clock is the local one of the machine this program runs on, not the server's. The quotes
  // in the pattern become part of the result.
  if (name == "DATE") return Glib::DateTime::create_now_local().format("'%Y-%m-%d'");
  if (name == "TIME") return Glib::DateTime::create_now_local().format("'%H:%M:%S'");
  if (is_one_of(name, {"DATETIME", "TIMESTAMP"}))
    return Glib::DateTime::create_now_local().format("'%Y-%m-%d %H:%M:%S'");
  // A hexadecimal literal, which MySQL reads as a binary string; it must stay without quotes, or
  // it would be six characters of text.
  if (is_one_of(name, {"BIT", "BINARY", "VARBINARY", "TINYBLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"})) return "0x0000";
  // Reached by character types, but also by any name not listed above and by names that are not
  // valid UTF-8.
  return "''";
}

// Letter case is ignored: "int" gives TYPE_INTEGER, or TYPE_UINTEGER when unsigned. Attributes and
// widths must be cut off beforehand, as "int unsigned" or "varchar(20)" equals no row and gives
// TYPE_NONE.
int MySQLInspector::get_data_type(const std::string& native_type, bool is_unsigned) const {
  const std::string name = to_upper(native_type);
  for (const auto& type : native_types)
    if (type.name == name) return is_unsigned ? type.unsigned_code : type.code;
  return TYPE_NONE;
}

// Not an exact inverse of get_data_type: MEDIUMINT comes back as INTEGER, YEAR as SMALLINT and
// TEXT as VARCHAR. The names carry no length, precision or value list, so a caller that needs one
// has to add it.
std::string MySQLInspector::get_sql_type(int data_type) const {
  switch (data_type) {
    case TYPE_BOOLEAN: return "BOOLEAN";
    case TYPE_TINYINT: return "TINYINT";
    case TYPE_SMALLINT: return "SMALLINT";
    case TYPE_INTEGER: return "INTEGER";
    case TYPE_BIGINT: return "BIGINT";
    // The unsigned codes carry the attribute in the name, so it survives the way from type to code
    // and back.
    case TYPE_UTINYINT: return "TINYINT UNSIGNED";
    case TYPE_USMALLINT: return "SMALLINT UNSIGNED";
    case TYPE_UINTEGER: return "INTEGER UNSIGNED";
    case TYPE_UBIGINT: return "BIGINT UNSIGNED";
    case TYPE_ENUM: return "ENUM";
    case TYPE_SET: return "SET";
    case TYPE_DECIMAL: return "DECIMAL";
    case TYPE_FLOAT: return "FLOAT";
    case TYPE_DOUBLE: return "DOUBLE";
    case TYPE_DATE: return "DATE";
    case TYPE_TIME: return "TIME";
    case TYPE_DATETIME: return "DATETIME";
    case TYPE_TIMESTAMP:
    case TYPE_STRING:
    case TYPE_FIXED_STRING: return "VARCHAR";
    case TYPE_LONG_STRING: return "LONGTEXT";
    case TYPE_JSON: return "JSON";
    case TYPE_GEOMETRY: return "GEOMETRY";
    // A BIT column's name does not come back from its code: every short binary type is written as BLOB.
    case TYPE_BINARY: return "BLOB";
    case TYPE_LARGE_BINARY: return "LONGBLOB";
    case TYPE_OTHER_BINARY: return "BLOB";
    case TYPE_VECTOR: return "VECTOR";
    // Also the answer for TYPE_NONE, so a type that get_data_type did not know ends up as VARCHAR.
    default: return "VARCHAR";
  }
}

}  // namespace orvandel::vossa::supports::database::mysql
