#pragma once

#include <memory>

#include "vossa/supports/database/connection_impl.hpp"

namespace orvandel::vossa::supports::database::mysql {

// The connection to a MySQL or MariaDB server: the MySQL provider, the MySQL components, and after
// every provider open the version probe "select version();", which fills the version fields and
// tells MariaDB apart (its version text contains "MariaDB") and chooses the adapter.
class MySQLConnection : public ConnectionImpl {
  ORVANDEL_OBJECT_CLASS
public:
  // A new connection, not open, with no server profile.
  static std::shared_ptr<MySQLConnection> create();

  // A MySQLAdapterV8x until the first version probe, then the one the probe chose.
  std::shared_ptr<contracts::database::IAdaptable> adapter() override;
  std::shared_ptr<contracts::database::IBuildable> builder() override;
  std::shared_ptr<contracts::database::IExplorable> explorer() override;
  std::shared_ptr<contracts::database::IInspectable> inspector() override;
  std::shared_ptr<contracts::database::IStatement> statement() override;

  // Whether the last version probe found a MariaDB server.
  bool get_is_mariadb() const { return m_mariadb; }

  // The version fields a version text gives: its first two numbers ("%d.%d"); nothing when it does
  // not begin with a number.
  static bool parse_version(const std::string& text, unsigned& major, unsigned& minor);

protected:
  MySQLConnection();
  void update_version() override;
  std::shared_ptr<providers::contracts::IProvider> create_provider() const override;
  std::shared_ptr<ConnectionImpl> create_copy() const override;

private:
  std::atomic<bool> m_mariadb{false};
};

}  // namespace orvandel::vossa::supports::database::mysql
