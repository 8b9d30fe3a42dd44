/*
 * Creates the MySQL components of a connection on first request and fits them to the server that
 * answers. The five getters share their cached pointers with the version probe, all under
 * m_component_lock. The probe replaces the adapter but keeps an existing inspector and statement,
 * passing them the MariaDB flag; those created later read it from m_mariadb.
 */
#include "vossa/supports/database/mysql/mysql_connection.hpp"

#include <cstdio>

#include "marnel/data/value_object.hpp"
#include "marnel/setting/server.hpp"
#include "qandro/supports/mysql_provider.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/database/mysql/mysql_adapter_v5x.hpp"
#include "vossa/supports/database/mysql/mysql_builder.hpp"
#include "vossa/supports/database/mysql/mysql_explorer.hpp"
#include "vossa/supports/database/mysql/mysql_inspector.hpp"
#include "vossa/supports/database/mysql/mysql_statement.hpp"

namespace orvandel::vossa::supports::database::mysql {

const model::core::ClassInfo& MySQLConnection::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<MySQLConnection, ConnectionImpl>("OrvandelVossaSupportsDatabaseMySQLConnection")
          .property("is-mariadb", &MySQLConnection::get_is_mariadb)
          .abstract()
          .build();
  return info;
}

MySQLConnection::MySQLConnection() : ConnectionImpl(providers::supports::MySQLProvider::create()) {}

std::shared_ptr<providers::contracts::IProvider> MySQLConnection::create_provider() const {
  return providers::supports::MySQLProvider::create();
}

// The constructor is protected, which std::make_shared cannot reach, so the object is allocated
// here and handed over at once.
std::shared_ptr<MySQLConnection> MySQLConnection::create() {
  return std::shared_ptr<MySQLConnection>(new MySQLConnection());
}

// A caller that keeps the returned pointer across a new version probe keeps the earlier adapter,
// because the probe swaps the cached one. Ask again after an open.
std::shared_ptr<contracts::database::IAdaptable> MySQLConnection::adapter() {
  std::lock_guard lock(m_component_lock);
  if (!m_adapter) m_adapter = MySQLAdapterV8x::create(shared_self());
  return m_adapter;
}

std::shared_ptr<contracts::database::IBuildable> MySQLConnection::builder() {
  std::lock_guard lock(m_component_lock);
  if (!m_builder) m_builder = MySQLBuilder::create(shared_self());
  return m_builder;
}

std::shared_ptr<contracts::database::IExplorable> MySQLConnection::explorer() {
  std::lock_guard lock(m_component_lock);
  if (!m_explorer) m_explorer = MySQLExplorer::create(shared_self());
  return m_explorer;
}

std::shared_ptr<contracts::database::IInspectable> MySQLConnection::inspector() {
  std::lock_guard lock(m_component_lock);
  if (!m_inspector) {
    auto inspector = MySQLInspector::create(shared_self());
    inspector->set_mariadb(m_mariadb);
    m_inspector = inspector;
  }
  return m_inspector;
}

std::shared_ptr<contracts::database::IStatement> MySQLConnection::statement() {
  std::lock_guard lock(m_component_lock);
  if (!m_statement) {
    auto statement = MySQLStatement::create(shared_self());
    statement->set_mariadb(m_mariadb);
    m_statement = statement;
  }
  return m_statement;
}

// "8.0.36" gives 8 and 0, and "10" alone gives 10 and 0. Empty text or text without a leading
// number returns false and leaves both outputs as the caller set them.
bool MySQLConnection::parse_version(const std::string& text, unsigned& major, unsigned& minor) {
  int first = 0, second = 0;
  const int read = std::sscanf(text.c_str(), "%d.%d", &first, &second);
  if (read < 1) return false;
  major = static_cast<unsigned>(first);
  minor = read > 1 ? static_cast<unsigned>(second) : 0u;
  return true;
}

void MySQLConnection::update_version() {
  const auto value = execute_as_scalar("select version();", 0);
  const std::string version = value ? value->to_string() : std::string();
  const auto server = get_server();
  foundation::LoggingService::warning(server && !server->get_uuid().empty() ? server->get_uuid().c_str() : nullptr,
                                      "update_version: %s", version.c_str());
  // Starting from the stored numbers means an unreadable version text stores them again instead of
  // zeros.
  unsigned major = get_major_version(), minor = get_minor_version();
  const bool numbered = parse_version(version, major, minor);
  store_version(version, major, minor);

  const bool mariadb = version.find("MariaDB") != std::string::npos;
  // The flag is set before the lock is taken: a component created before the lock is corrected by
  // the casts below, and one created after it reads the new value. The query has finished by then,
  // so getters do not wait on the server.
  m_mariadb = mariadb;
  std::lock_guard lock(m_component_lock);
  // Each open gets the adapter of the server it found.
  if (numbered && static_cast<int>(major) > 7) m_adapter = MySQLAdapterV8x::create(shared_self());
  else m_adapter = MySQLAdapterV5x::create(shared_self());
  if (auto inspector = std::dynamic_pointer_cast<MySQLInspector>(m_inspector)) inspector->set_mariadb(mariadb);
  if (auto statement = std::dynamic_pointer_cast<MySQLStatement>(m_statement)) statement->set_mariadb(mariadb);
}

std::shared_ptr<ConnectionImpl> MySQLConnection::create_copy() const { return create(); }

}  // namespace orvandel::vossa::supports::database::mysql
