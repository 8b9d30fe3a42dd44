#pragma once

#include "vossa/supports/database/mysql/mysql_adapter_v8x.hpp"

namespace orvandel::vossa::supports::database::mysql {

// The adapter for servers before MySQL 8: no default encryption or options of a database, no check
// constraints, no roles, no index visibility.
class MySQLAdapterV5x : public MySQLAdapterV8x {
public:
  explicit MySQLAdapterV5x(const std::shared_ptr<contracts::database::IConnection>& connection);
  // Null, with a critical message, for a null connection.
  static std::shared_ptr<MySQLAdapterV5x> create(const std::shared_ptr<contracts::database::IConnection>& connection);

  void fill_meta_database(model::meta::MetaDatabase& database, bool deep, bool detailed) override;
  void load_relation(model::meta::MetaRelation& relation) override;

protected:
  void fill_checks(TableSet& set) override;
  std::string checks_query(const TableSet& set) override;
  std::string index_extras() const override;
};

}  // namespace orvandel::vossa::supports::database::mysql
