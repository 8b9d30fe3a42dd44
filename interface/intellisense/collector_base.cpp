/*
 * Runs one collection of completion data and supplies the parts that need no server. The vendor's
 * keywords and functions go into the dictionary first; the databases found next are visited one by
 * one to build a single list of database and schema pairs, which the routine and entity steps then
 * receive whole. The server steps do nothing here, so a subclass overrides those its server
 * supports.
 */
#include "interface/intellisense/collector_base.hpp"

#include <glib.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>

#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/vendor_setting.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::intellisense {

using vossa::contracts::database::DBStatus;

CollectorBase::CollectorBase(std::shared_ptr<VendorSetting> vendor) : m_vendor(std::move(vendor)) {}

// The collect sequence does not test this between its steps, so an override that runs long has to
// ask for itself if it is to end early.
bool CollectorBase::guard(const DataHost& data_host, const Connection& connection) {
  return connection.get_status() == DBStatus::Opened && !data_host.get_thread_exited();
}

void CollectorBase::collect(DataHost& data_host, Connection& connection) {
  // These two steps stay outside the try block and ahead of it: they need no query, so their
  // entries are in the dictionary even when the first server step throws.
  collect_global_keywords(data_host);
  collect_global_functions(data_host);
  try {
    const auto databases = collect_databases(data_host, connection);
    std::vector<SchemaName> schemas;
    for (const auto& database : databases) {
      // The switch comes before the schema query so that an override may read the schemas of the
      // current database.
      change_database(connection, database);
      for (const auto& schema : collect_schemas(data_host, connection, database))
        schemas.emplace_back(database, schema);
    }
    collect_functions(data_host, connection, schemas);
    collect_entities(data_host, connection, schemas);
    collect_additional(data_host, connection);
  } catch (const Glib::Error& error) {
    // The server can be null, in which case the failure is logged under an empty uuid.
    const auto server = connection.get_server();
    const std::string uuid = server ? server->get_uuid() : std::string();
    vossa::foundation::LoggingService::error(uuid.c_str(), "Failed to collect meta data: %s", error.what());
  }
}

void CollectorBase::collect_global_keywords(DataHost& data_host) {
  // Without a vendor there are no lists, and the collection goes on with the server steps alone.
  if (!m_vendor) return;
  int index = 0;
  for (const auto& keyword : m_vendor->get_keywords())
    data_host.append(MemberDetail::create_with_args(DataTarget::KEYWORDS, MemberType::KEYWORD, index++, "", "", "",
                                                    keyword, "", "", ""));
}

std::pair<std::string, std::string> CollectorBase::parse_function(const std::string& line) {
  // Compiled once: both are used from the collector thread only after construction.
  static GRegex* bare = g_regex_new("^(?<name>[\\w_]*)\\s*(?<body>\\([\\w\\s,]*\\))",
                                    static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_MULTILINE),
                                    static_cast<GRegexMatchFlags>(0), nullptr);
  // For "INT ABS(X)" the first pattern fails, as "A" follows the blank where "(" is expected; this
  // one then yields type "INT" and name "ABS".
  static GRegex* typed = g_regex_new("^(?<type>[\\w_]+)\\s*(?<name>[\\w_]*)\\s*(?<body>\\([\\w\\s,]*\\))",
                                     static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_MULTILINE),
                                     static_cast<GRegexMatchFlags>(0), nullptr);
  auto group = [](GMatchInfo* info, const char* name) {
    gchar* text = g_match_info_fetch_named(info, name);
    std::string result = text ? text : "";
    g_free(text);
    return result;
  };
  GMatchInfo* info = nullptr;
  // A line that fits neither pattern, such as "GROUPING", keeps this value: the whole line as name
  // and no type.
  std::pair<std::string, std::string> result{line, ""};
  if (g_regex_match(bare, line.c_str(), static_cast<GRegexMatchFlags>(0), &info)) {
    result = {group(info, "name"), _("Unknown")};
  } else {
    // GLib creates the match info even when nothing matched, so it is released before the second
    // attempt overwrites the pointer.
    g_match_info_free(info);
    info = nullptr;
    if (g_regex_match(typed, line.c_str(), static_cast<GRegexMatchFlags>(0), &info))
      result = {group(info, "name"), group(info, "type")};
  }
  g_match_info_free(info);
  return result;
}

void CollectorBase::collect_global_functions(DataHost& data_host) {
  if (!m_vendor) return;
  for (const auto& line : m_vendor->get_functions()) {
    auto [name, type] = parse_function(line);
    data_host.append(MemberDetail::create_with_args(DataTarget::STANDARD, MemberType::FUNCTION, 0, "", "", "", name,
                                                    type, line, ""));
  }
}

std::vector<std::string> CollectorBase::collect_databases(DataHost&, Connection&) { return {}; }

void CollectorBase::change_database(Connection&, const std::string&) {}

std::vector<std::string> CollectorBase::collect_schemas(DataHost&, Connection&, const std::string&) { return {}; }

void CollectorBase::collect_functions(DataHost&, Connection&, const std::vector<SchemaName>&) {}

void CollectorBase::collect_entities(DataHost&, Connection&, const std::vector<SchemaName>&) {}

void CollectorBase::collect_additional(DataHost&, Connection&) {}

}  // namespace orvandel::interface::intellisense
