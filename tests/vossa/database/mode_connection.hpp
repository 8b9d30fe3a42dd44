#pragma once

#include <memory>
#include <string>

#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::tests {

// A connection whose every session, the copies it opens included, starts in `mode`: as on a server
// whose global mode it is.
class ModeConnection : public vossa::supports::database::mysql::MySQLConnection {
public:
  static std::shared_ptr<ModeConnection> create(std::string mode) {
    std::shared_ptr<ModeConnection> connection(new ModeConnection());
    connection->m_mode = std::move(mode);
    return connection;
  }

protected:
  void update_version() override {
    MySQLConnection::update_version();
    execute_no_query("SET SESSION sql_mode = '" + m_mode + "'");
  }
  std::shared_ptr<vossa::supports::database::ConnectionImpl> create_copy() const override { return create(m_mode); }

private:
  std::string m_mode;
};

}  // namespace orvandel::tests
