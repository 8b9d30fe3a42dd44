/*
 * Builds SQL failures as GLib errors and publishes their codes as a GObject enumeration. Both
 * constructors hand everything to the Glib::Error base, which holds the domain, number and
 * message, so the class adds no state and code() only casts the number back. get_type() works
 * without any error object and registers its table on the first call.
 */
#include "vossa/exceptions/sql_error.hpp"

namespace orvandel::vossa::exceptions {

SqlError::SqlError(Code code, const Glib::ustring& message) : Glib::Error(quark(), static_cast<int>(code), message) {}

SqlError::SqlError(GError* gobject) : Glib::Error(gobject) {}

// The qualified call reaches the integer code of the base; an unqualified one would call this
// method again without end.
SqlError::Code SqlError::code() const { return static_cast<Code>(Glib::Error::code()); }

// GLib keeps the pointer instead of a copy, so the text must live as long as the program, as a
// literal does; repeated calls give the same quark.
GQuark SqlError::quark() { return g_quark_from_static_string("orvandel-vossa-exceptions-sql-error-quark"); }

GType SqlError::get_type() {
// Adjacent literals join, so the BUSY row becomes 30006,
// "ORVANDEL_VOSSA_EXCEPTIONS_SQL_ERROR_BUSY" and "busy".
#define ORVANDEL_SQL_ERROR_VALUE(value, name, nick) \
  { value, "ORVANDEL_VOSSA_EXCEPTIONS_SQL_ERROR_" name, nick }
  // Static because the type system keeps using this array after registration; the row with null
  // names ends it. The numbers repeat those of Code by hand, so a new code needs a row here too.
  static const GEnumValue values[] = {
      ORVANDEL_SQL_ERROR_VALUE(0, "APP_ERROR_START", "app-error-start"),
      ORVANDEL_SQL_ERROR_VALUE(1, "CRYPTOGRAPHY", "cryptography"),
      ORVANDEL_SQL_ERROR_VALUE(10000, "MYSQL_ERROR_START", "mysql-error-start"),
      ORVANDEL_SQL_ERROR_VALUE(20000, "POSTGRESQL_ERROR_START", "postgresql-error-start"),
      ORVANDEL_SQL_ERROR_VALUE(30000, "SQLITE_ERROR_START", "sqlite-error-start"),
      ORVANDEL_SQL_ERROR_VALUE(30001, "UNKNOWN", "unknown"),
      ORVANDEL_SQL_ERROR_VALUE(30002, "ERROR", "error"),
      ORVANDEL_SQL_ERROR_VALUE(30003, "INTERNAL", "internal"),
      ORVANDEL_SQL_ERROR_VALUE(30004, "ACCESS_DENIED", "access-denied"),
      ORVANDEL_SQL_ERROR_VALUE(30005, "ABORTED", "aborted"),
      ORVANDEL_SQL_ERROR_VALUE(30006, "BUSY", "busy"),
      ORVANDEL_SQL_ERROR_VALUE(30007, "LOCKED", "locked"),
      ORVANDEL_SQL_ERROR_VALUE(30008, "NO_MEMORY", "no-memory"),
      ORVANDEL_SQL_ERROR_VALUE(30009, "READ_ONLY", "read-only"),
      ORVANDEL_SQL_ERROR_VALUE(30010, "INTERRUPTED", "interrupted"),
      ORVANDEL_SQL_ERROR_VALUE(30011, "IO", "io"),
      ORVANDEL_SQL_ERROR_VALUE(30012, "CORRUPT", "corrupt"),
      ORVANDEL_SQL_ERROR_VALUE(30013, "NOT_FOUND", "not-found"),
      ORVANDEL_SQL_ERROR_VALUE(30014, "FULL", "full"),
      ORVANDEL_SQL_ERROR_VALUE(30015, "CAN_NOT_OPEN", "can-not-open"),
      ORVANDEL_SQL_ERROR_VALUE(30016, "PROTOCOL", "protocol"),
      ORVANDEL_SQL_ERROR_VALUE(30017, "EMPTY", "empty"),
      ORVANDEL_SQL_ERROR_VALUE(30018, "SCHEMA", "schema"),
      ORVANDEL_SQL_ERROR_VALUE(30019, "TOO_BIG", "too-big"),
      ORVANDEL_SQL_ERROR_VALUE(30020, "CONSTRAINT", "constraint"),
      ORVANDEL_SQL_ERROR_VALUE(30021, "MISMATCH", "mismatch"),
      ORVANDEL_SQL_ERROR_VALUE(30022, "MISUSE", "misuse"),
      ORVANDEL_SQL_ERROR_VALUE(30023, "NOLFS", "nolfs"),
      ORVANDEL_SQL_ERROR_VALUE(30024, "AUTH", "auth"),
      ORVANDEL_SQL_ERROR_VALUE(30025, "FORMAT", "format"),
      ORVANDEL_SQL_ERROR_VALUE(30026, "RANGE", "range"),
      ORVANDEL_SQL_ERROR_VALUE(30027, "NOTADB", "notadb"),
      ORVANDEL_SQL_ERROR_VALUE(30028, "DATA_TYPE", "data-type"),
      ORVANDEL_SQL_ERROR_VALUE(30029, "THREAD", "thread"),
      ORVANDEL_SQL_ERROR_VALUE(30030, "TRANSACTION", "transaction"),
      ORVANDEL_SQL_ERROR_VALUE(30031, "FEATURE_NOT_SUPPORTED", "feature-not-supported"),
      ORVANDEL_SQL_ERROR_VALUE(30032, "NO_SQL", "no-sql"),
      ORVANDEL_SQL_ERROR_VALUE(30033, "MISSING_PARAMETER", "missing-parameter"),
      {0, nullptr, nullptr},
  };
#undef ORVANDEL_SQL_ERROR_VALUE
  // The static initialiser runs once even when threads race, which matters because a type name can
  // be registered only once.
  static const GType type = g_enum_register_static("OrvandelVossaExceptionsSqlError", values);
  return type;
}

}  // namespace orvandel::vossa::exceptions
