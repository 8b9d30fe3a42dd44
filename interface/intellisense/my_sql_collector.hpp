#pragma once

#include "interface/intellisense/collector_base.hpp"

namespace orvandel::interface::intellisense {

// The catalogue queries of MySQL and MariaDB. Names reach SQL only as escaped string literals.
class MySQLCollector : public CollectorBase {
public:
  explicit MySQLCollector(std::shared_ptr<VendorSetting> vendor);

  std::vector<std::string> collect_databases(DataHost& data_host, Connection& connection) override;
  std::vector<std::string> collect_schemas(DataHost& data_host, Connection& connection,
                                           const std::string& database) override;
  void collect_functions(DataHost& data_host, Connection& connection, const std::vector<SchemaName>& schemas) override;
  void collect_entities(DataHost& data_host, Connection& connection, const std::vector<SchemaName>& schemas) override;

  // "('a','b')" of the escaped schema names, for an IN test.
  static std::string schema_list(Connection& connection, const std::vector<SchemaName>& schemas);
};

}  // namespace orvandel::interface::intellisense
