#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interface/intellisense/icollector.hpp"

namespace orvandel::interface::intellisense {

class VendorSetting;

// The fixed order of a collection: the vendor's keywords and built-in functions, then the server's
// databases and schemas, its stored routines, its tables, views and columns, and anything extra.
// The first server step that throws ends the collection; the failure is logged on the server's
// logger and what was appended stays. Each server step reads its kind for every schema at once, so
// a collection sends a handful of queries whatever the size of the server.
class CollectorBase : public ICollector {
public:
  // A database with one of its schemas.
  using SchemaName = std::pair<std::string, std::string>;
  using Connection = vossa::contracts::database::IConnection;

  explicit CollectorBase(std::shared_ptr<VendorSetting> vendor);

  void collect(DataHost& data_host, Connection& connection) override;

  virtual void collect_global_keywords(DataHost& data_host);
  virtual void collect_global_functions(DataHost& data_host);
  virtual std::vector<std::string> collect_databases(DataHost& data_host, Connection& connection);
  virtual void change_database(Connection& connection, const std::string& database);
  virtual std::vector<std::string> collect_schemas(DataHost& data_host, Connection& connection,
                                                   const std::string& database);
  virtual void collect_functions(DataHost& data_host, Connection& connection, const std::vector<SchemaName>& schemas);
  virtual void collect_entities(DataHost& data_host, Connection& connection, const std::vector<SchemaName>& schemas);
  virtual void collect_additional(DataHost& data_host, Connection& connection);

  const std::shared_ptr<VendorSetting>& get_vendor() const { return m_vendor; }

  // The connection is open and nobody asked the collection to stop.
  static bool guard(const DataHost& data_host, const Connection& connection);
  // Name and type of one line of a vendor's function list ("ABS()", "INT ABS(X)", "GROUPING").
  static std::pair<std::string, std::string> parse_function(const std::string& line);

private:
  std::shared_ptr<VendorSetting> m_vendor;
};

}  // namespace orvandel::interface::intellisense
