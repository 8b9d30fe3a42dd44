#pragma once

#include <string>

namespace orvandel::vossa::supports::database {

// The key under which an account's privileges on one object are kept in its privilege map, and
// listed in its "OBJECT" entry: "TYPE:database.name", "DATABASE:shop.*", "COLUMN:shop.orders.note".
// Each name part is written apart: a character that would end a part or an item of the lists these
// keys travel in (".", ",", "=", "%", a control character, a blank at either end) is written "%XX",
// and so is a part that is only "*" where it names an object rather than every object. A plain
// name reads the same either way.
struct PrivilegeKey {
  std::string type;      // upper case: DATABASE, TABLE, FUNCTION, PROCEDURE, COLUMN; empty for none
  std::string database;  // the database (or schema)
  std::string name;      // the object; "*" with `wildcard` for every object of the database
  std::string column;    // COLUMN keys only
  bool wildcard = false;

  static PrivilegeKey read(const std::string& key);
  std::string write() const;

  // A whole database: "DATABASE:database.*".
  static PrivilegeKey of_database(const std::string& database);
  static PrivilegeKey of_object(const std::string& type, const std::string& database, const std::string& name,
                                const std::string& column = {});

  static std::string encode_part(const std::string& part);
  static std::string decode_part(const std::string& part);
};

}  // namespace orvandel::vossa::supports::database
