/*
 * Fetches lists of names and values over a connection, and holds a few small helpers for columns,
 * resources and string lists. The provider name decides the source: ODBC connections ask the
 * explorer for objects, while SQL lookups run the text of the connection's statement object, which
 * also tells the column to read. Both paths end in a row model that is flattened to texts. A
 * missing model gives an empty list there, so callers cannot tell it from one without rows.
 */
#include "interface/helpers/data_helper.hpp"

#include <algorithm>

#include <giomm/file.h>
#include <giomm/resource.h>
#include <glibmm/fileutils.h>
#include <glibmm/ustring.h>
#include <gtkmm/stringlist.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iexplorable.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::helpers {

namespace {

using model::meta::DbObject;
using Rows = Glib::RefPtr<model::data::TableModel>;

std::string provider_of(DataHelper::Connection& connection) {
  auto server = connection.get_server();
  return server ? server->get_provider() : std::string();
}

std::string text_at(const Rows& rows, unsigned column, guint row) {
  return std::string(rows->get_text_at(column, row).value_or(""));
}

// Keeps the row order and one entry per row; a null value becomes an empty text.
DataHelper::Strings column_texts(const Rows& rows, unsigned column) {
  DataHelper::Strings texts;
  if (!rows) return texts;
  for (guint row = 0; row < rows->get_n_rows(); ++row) texts.push_back(text_at(rows, column, row));
  return texts;
}

std::string upper(const std::string& text) { return Glib::ustring(text).uppercase(); }

bool any_of(const std::string& name, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return name == w; });
}
bool starts_any(const std::string& name, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return name.rfind(w, 0) == 0; });
}
bool ends_any(const std::string& name, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) {
    const std::string word(w);
    // The length test comes first, as the subtraction would wrap round for a name shorter than the
    // word.
    return name.size() >= word.size() && name.compare(name.size() - word.size(), word.size(), word) == 0;
  });
}

}  // namespace

// Pairs each database with a value that depends on the provider: its own name on MySQL, "public"
// on PostgreSQL, the user name on Oracle, "main" on SQLite. An unknown provider gives an empty
// map. The server is read only in branches that matched a provider name, and there is no such name
// without a server.
std::map<std::string, std::string> DataHelper::list_databases(Connection& connection) {
  std::map<std::string, std::string> map;
  const auto provider = provider_of(connection);
  auto server = connection.get_server();
  int column = 0;
  auto statement = connection.statement();
  const std::string sql = statement ? statement->show_databases(&column) : std::string();
  if (provider == "MySQL" || provider == "MariaDB" || provider == "PostgreSQL") {
    for (const auto& name : column_texts(connection.execute_as_model(sql, 0), column))
      map[name] = provider == "PostgreSQL" ? "public" : name;
  } else if (provider == "Oracle") {
    map[server->get_initial()] = server->get_username();
  } else if (provider == "SQLite") {
    map[server->get_initial()] = "main";
  } else if (provider == "SQLServer") {
    map[server->get_initial()] = server->get_initial();
  } else if (provider == "ODBC") {
    auto rows = connection.explorer()->load_objects(DbObject::DATABASE, "", "", "");
    for (const auto& name : column_texts(rows, 0))
      if (!name.empty()) map[name] = name;
    // A source that names no database still gets one entry with an empty value: its key is empty
    // when rows came back with blank names, and the server's title when there were none.
    if (map.empty()) map[rows && rows->get_n_rows() > 0 ? std::string() : server->get_title()] = "";
  }
  return map;
}

DataHelper::Strings DataHelper::load_databases(Connection& connection) {
  if (provider_of(connection) == "ODBC")
    return column_texts(connection.explorer()->load_objects(DbObject::DATABASE, "", "", ""), 0);
  int column = 0;
  // Kept apart from the call below: it fills in `column`, and the arguments of one call are
  // evaluated in no fixed order.
  const auto sql = connection.statement()->show_databases(&column);
  return column_texts(connection.execute_as_model(sql, 0), column);
}

DataHelper::Strings DataHelper::list_schemas(Connection& connection, const std::string& database) {
  if (provider_of(connection) == "ODBC")
    return column_texts(connection.explorer()->load_objects(DbObject::SCHEMA, database, "", ""), 0);
  int column = 0;
  const auto sql = connection.statement()->show_table_schemas(database, &column);
  return column_texts(connection.execute_as_model(sql, 0), column);
}

// The order of the tests counts: SQLite answers without a query and even without a database name,
// and a provider not listed, ODBC included, is logged before an empty name is looked at.
DataHelper::Strings DataHelper::list_table_schemas(Connection& connection, const std::string& database) {
  const auto provider = provider_of(connection);
  if (provider == "SQLite") return {"main"};
  if (!any_of(provider, {"MySQL", "MariaDB", "Oracle", "PostgreSQL", "SQLServer"})) {
    vossa::foundation::LoggingService::warning(nullptr, "default: unknown database.");
    return {};
  }
  if (database.empty()) return {};
  auto names = list_schemas(connection, database);
  // Only PostgreSQL keeps system schemas beside the user's ("pg_temp_1", "pg_toast"); elsewhere
  // such a word is part of an ordinary name.
  if (provider == "PostgreSQL") {
    std::erase_if(names, [](const std::string& name) {
      return vossa::helpers::StringHelper::contains_array(name, {"temp", "toast"}, false);
    });
  }
  return names;
}

// Lists the privilege names, sorted and joined by commas. `excludes` is searched as one text,
// ignoring case, so a name that occurs anywhere in it is left out. Empty `contexts` filter
// nothing. Rows "Select" and "Alter" give "Alter,Event,Select".
std::string DataHelper::load_privileges(Connection& connection, const std::string& excludes, const Strings& contexts) {
  const auto excluded = upper(excludes);
  int name_column = 0;
  int context_column = 1;
  const auto sql = connection.statement()->show_privileges(&name_column, &context_column);
  auto rows = connection.execute_as_model(sql, 0);
  Strings names;
  for (guint row = 0; rows && row < rows->get_n_rows(); ++row) {
    const auto name = text_at(rows, name_column, row);
    if (!excluded.empty() && excluded.find(upper(name)) != std::string::npos) continue;
    if (!contexts.empty() &&
        !vossa::helpers::StringHelper::contains_array(upper(text_at(rows, context_column, row)), contexts, false))
      continue;
    names.push_back(name);
  }
  // Added even when excluded or when no rows came, but not twice, and before the sort so that it
  // takes its place in the order.
  if (std::find(names.begin(), names.end(), "Event") == names.end()) names.emplace_back("Event");
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

DataHelper::Strings DataHelper::load_values_array(Connection& connection, const std::string& statement,
                                                  unsigned column) {
  return column_texts(connection.execute_as_model(statement, 0), column);
}

std::string DataHelper::load_values_string(Connection& connection, const std::string& statement, unsigned column,
                                           const std::string& separator) {
  std::string joined;
  // A flag rather than a test for empty text, so that an empty first value keeps its separator: ""
  // and "a" joined by "," give ",a".
  bool first = true;
  for (const auto& text : load_values_array(connection, statement, column)) {
    if (!first) joined += separator;
    joined += text;
    first = false;
  }
  return joined;
}

// Picks a column's type from its name, where the first match wins: "image_id" gets type 6, not 31,
// and "update_photo" gets 31, not 21. These matches replace a type already set; otherwise only an
// unset type (0) is filled, with 24 and length 64. Without an inspector the raw type stays as it
// was.
void DataHelper::take_type_with_name(Connection& connection, model::meta::MetaColumn& column) {
  const std::string name = Glib::ustring(column.get_name()).lowercase();
  int type = 0;
  if (any_of(name, {"id", "no"}) || starts_any(name, {"id_", "no_"}) || ends_any(name, {"_id", "_no"})) {
    type = 6;
    column.set_not_null(true);
  } else if (any_of(name, {"image", "picture", "binary", "photo"}) ||
             starts_any(name, {"img_", "image_", "pic_", "picture_", "bin_", "binary_", "photo_"}) ||
             ends_any(name, {"_image", "_img", "_picture", "_pic", "_binary", "_bin", "_photo"})) {
    type = 31;
  } else if (name.find("create") != std::string::npos || name.find("update") != std::string::npos ||
             name.find("delete") != std::string::npos) {
    type = 21;
  } else if (column.get_data_type() == 0) {
    column.set_data_type(24);
    column.set_length(64);
    if (auto inspector = connection.inspector()) column.set_raw_type(inspector->get_sql_type(24));
    return;
  } else {
    return;
  }
  column.set_data_type(type);
  column.set_length(0);
  if (auto inspector = connection.inspector()) column.set_raw_type(inspector->get_sql_type(type));
}

bool DataHelper::save_resource_to_file(const std::string& resource, const std::string& filename) {
  try {
    // Throws for a path that no registered resource has, and so ends in the same catch as a failed
    // write.
    auto bytes = Gio::Resource::lookup_data_global(resource);
    gsize size = 0;
    const void* data = bytes->get_data(size);
    // Written beside the target and renamed over it, so a failure never leaves half a file; the
    // user's own copy is the user's alone.
    GError* error = nullptr;
    if (!g_file_set_contents_full(filename.c_str(), static_cast<const char*>(data), static_cast<gssize>(size),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error))
      throw Glib::Error(error);
    return true;
  } catch (const Glib::Error& e) {
    vossa::foundation::LoggingService::error(nullptr, "failed to save resource to file: %s", e.what());
    return false;
  }
}

// Position of the first match, or -1, also for a null list. Letter case counts; with `contains` an
// empty text matches the first item, if there is one.
int DataHelper::find_string_list(const Glib::RefPtr<Gtk::StringList>& list, const std::string& text, bool contains) {
  g_return_val_if_fail(list, -1);
  for (guint i = 0; i < list->get_n_items(); ++i) {
    const std::string item = list->get_string(i);
    if (contains ? item.find(text) != std::string::npos : item == text) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace orvandel::interface::helpers
