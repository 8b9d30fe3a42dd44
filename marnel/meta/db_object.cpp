/*
 * Turns object kinds into names and back through one table, indexed by the kind's number. The
 * order of the names must follow the enumeration; with too few names the last entries would be
 * null pointers.
 */
#include "marnel/meta/db_object.hpp"

#include <glib.h>

namespace orvandel::model::meta {

namespace {
// Indexed by the kind's number. "CONTRAINT" is spelled as the menus and icon names expect it.
constexpr const char* kNames[DB_OBJECT_COUNT] = {
    "UNKNOWN",    "AGGREGATE", "ASSEMBLY",   "BACKUP",   "CHECK",     "CAST",       "CLASS",    "CLASSIFIER",
    "COLUMN",     "CONTRAINT", "CONVERSION", "DATABASE", "DEVICE",    "DOMAIN",     "ENDPOINT", "EVENT",
    "EXCLUDE",    "EXTERNAL",  "FOREIGN",    "FUNCTION", "INDEX",     "JOB",        "LANGUAGE", "MATERIALIZED",
    "OPERATOR",   "PACKAGE",   "PARTITION",  "PRIMARY",  "PROCEDURE", "QUERY",      "REPORT",   "ROLE",
    "ROUTINE",    "RULE",      "SCHEMA",     "SEQUENCE", "SERVER",    "STATISTICS", "SYNONYM",  "TABLE",
    "TABLESPACE", "TRIGGER",   "TYPE",       "UNIQUE",   "USER",      "VIEW",       "WRAPPER",
};
}  // namespace

std::string to_string(DbObject kind) {
  int n = static_cast<int>(kind);
  // A number outside the table, cast to a kind, gives "UNKNOWN".
  if (n < 0 || n >= DB_OBJECT_COUNT) return kNames[0];
  return kNames[n];
}

std::optional<DbObject> db_object_from_string(std::string_view text) {
  for (int n = 0; n < DB_OBJECT_COUNT; ++n) {
    std::string_view name = kNames[n];
    // The lengths are compared first, so "TABLE" does not match "TABLESPACE" and the compare stays
    // inside both texts. Case is ignored: "view" finds VIEW.
    if (name.size() == text.size() && g_ascii_strncasecmp(name.data(), text.data(), text.size()) == 0)
      return static_cast<DbObject>(n);
  }
  // Reached for an empty text too; "UNKNOWN" itself is found, as kind 0.
  return std::nullopt;
}

}  // namespace orvandel::model::meta
