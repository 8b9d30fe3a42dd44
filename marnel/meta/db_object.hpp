#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvandel::model::meta {

// Kinds of database objects. The numbers are stored in option keys, menus and icon tables and
// travel between the libraries, so they never change.
enum class DbObject : int {
  UNKNOWN = 0,
  AGGREGATE = 1,
  ASSEMBLY = 2,
  BACKUP = 3,
  CHECK = 4,
  CAST = 5,
  CLASS = 6,  // operator class
  CLASSIFIER = 7,
  COLUMN = 8,
  CONSTRAINT = 9,
  CONVERSION = 10,
  DATABASE = 11,
  DEVICE = 12,
  DOMAIN = 13,
  ENDPOINT = 14,
  EVENT = 15,
  EXCLUDE = 16,
  EXTERNAL = 17,  // loadable (user-defined) function
  FOREIGN_KEY = 18,
  FUNCTION = 19,
  INDEX = 20,
  JOB = 21,
  LANGUAGE = 22,
  MATERIALIZED = 23,
  OPERATOR = 24,
  PACKAGE = 25,
  PARTITION = 26,
  PRIMARY = 27,
  PROCEDURE = 28,
  QUERY = 29,
  REPORT = 30,
  ROLE = 31,
  ROUTINE = 32,
  RULE = 33,
  SCHEMA = 34,
  SEQUENCE = 35,
  SERVER = 36,  // foreign server
  STATISTICS = 37,
  SYNONYM = 38,
  TABLE = 39,
  TABLESPACE = 40,
  TRIGGER = 41,
  TYPE = 42,
  UNIQUE = 43,
  USER = 44,
  VIEW = 45,
  WRAPPER = 46,
};

inline constexpr int DB_OBJECT_COUNT = 47;

// The kind's text: upper case, used as the first part of option keys and, lower-cased, as action
// and icon names ("TABLE", "FOREIGN", "EXTERNAL"). A number outside the enumeration gives "UNKNOWN".
std::string to_string(DbObject kind);

// The kind whose text is `text` (letter case ignored), or none.
std::optional<DbObject> db_object_from_string(std::string_view text);

}  // namespace orvandel::model::meta
