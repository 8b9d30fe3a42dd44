#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

namespace Gtk {
class StringList;
}

namespace orvandel::model::meta {
class MetaColumn;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::helpers {

// Small lists read from a connection, and a few list and file helpers. The readers call the server
// synchronously: a widget calls them inside connection->run_async, never on the main loop. Query
// failures are the connection's Glib::Error, handed on; no partial list is returned.
class DataHelper {
public:
  using Connection = vossa::contracts::database::IConnection;
  using Strings = std::vector<std::string>;

  DataHelper() = delete;

  // Database name to its default schema, by the profile's provider.
  static std::map<std::string, std::string> list_databases(Connection& connection);
  static Strings load_databases(Connection& connection);
  static Strings list_schemas(Connection& connection, const std::string& database);
  // The schemas that hold a database's tables, by the profile's provider: "main" for SQLite, the
  // schema list for MySQL, MariaDB, Oracle, PostgreSQL and SQLServer (PostgreSQL's temporary and
  // toast schemas left out), none for any other provider (with a warning).
  static Strings list_table_schemas(Connection& connection, const std::string& database);
  // The server's privilege names, sorted and joined by ",": without those whose upper-cased name is
  // part of the upper-cased `excludes`, with `contexts` only those whose context contains one of
  // them (letter case ignored); "Event" is always there.
  static std::string load_privileges(Connection& connection, const std::string& excludes, const Strings& contexts);
  static Strings load_values_array(Connection& connection, const std::string& statement, unsigned column);
  static std::string load_values_string(Connection& connection, const std::string& statement, unsigned column,
                                        const std::string& separator);
  // Presets a new column's type from its name ("user_id" an integer, "avatar_img" a blob,
  // "created_at" a date-time, anything else on an untyped column a VARCHAR(64)).
  static void take_type_with_name(Connection& connection, orvandel::model::meta::MetaColumn& column);
  // Copies a resource of the bundle to a file only the user can read (through a temporary file renamed
  // into place); false, with a log line, on any failure.
  static bool save_resource_to_file(const std::string& resource, const std::string& filename);
  // The index of the first string equal to `text` (with `contains`: containing it); -1 when none.
  static int find_string_list(const Glib::RefPtr<Gtk::StringList>& list, const std::string& text, bool contains);
};

}  // namespace orvandel::interface::helpers
