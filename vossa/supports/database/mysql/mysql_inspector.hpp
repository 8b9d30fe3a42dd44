#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/core/object.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database::mysql {

// The MySQL back end's choice lists, type-name mappings and column defaults. Every answer is built
// fresh from constant tables, so any thread may ask.
class MySQLInspector : public model::core::Object, public contracts::database::IInspectable {
  ORVANDEL_OBJECT_CLASS
public:
  MySQLInspector() = default;
  // An inspector bound to the connection that hands it out (no reference is held); null, with a
  // critical message, for a null connection.
  static std::shared_ptr<MySQLInspector> create(const std::shared_ptr<contracts::database::IConnection>& conn);

  // Set when the server is MariaDB: the lists whose catalogue query differs there get its form.
  ORVANDEL_PROPERTY(bool, mariadb)

public:
  std::vector<std::string> support(contracts::database::DbMetaType kind) const override;
  std::string get_type_default(const std::string& native_type) const override;
  int get_data_type(const std::string& native_type, bool is_unsigned) const override;
  std::string get_sql_type(int data_type) const override;

private:
  std::weak_ptr<contracts::database::IConnection> m_conn;
};

}  // namespace orvandel::vossa::supports::database::mysql
