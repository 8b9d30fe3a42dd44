/*
 * Supplies the default adapter behaviour: the fill methods do nothing until a derived class
 * overrides them, and filling a data set is passed on to the table fill. The connection is held
 * weakly, so it can own its adapter without a reference cycle.
 */
#include "vossa/supports/database/adapter.hpp"

#include <glib.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/table_model.hpp"
#include "qandro/contracts/provider_error.hpp"

namespace orvandel::vossa::supports::database {

Adapter::Adapter(const std::shared_ptr<contracts::database::IConnection>& connection) : m_connection(connection) {}

std::shared_ptr<Adapter> Adapter::create(const std::shared_ptr<contracts::database::IConnection>& connection) {
  if (!connection) {
    g_return_if_fail_warning(G_LOG_DOMAIN, G_STRFUNC, "connection != NULL");
    return nullptr;
  }
  return std::make_shared<Adapter>(connection);
}

void Adapter::fill_meta_object(model::meta::MetaObject&, bool, bool) {}

void Adapter::fill_data_table(model::data::TableModel&) {}

void Adapter::fill_data_set(model::data::DataSetModel& dataset) {
  // The call is virtual, so a derived class that overrides only fill_data_table gets data sets as
  // well. An exception ends the loop, leaving the tables already filled as they are.
  for (const auto& table : dataset.get_tables())
    if (table) fill_data_table(*table);
}

void Adapter::load_privileges(std::map<std::string, std::string>&, const std::vector<std::string>&) {}

std::shared_ptr<contracts::database::IConnection> Adapter::connection() const {
  // The returned pointer keeps the connection alive while the caller holds it, so keep it for the
  // whole operation.
  auto connection = m_connection.lock();
  if (!connection)
    throw providers::contracts::make_provider_error(providers::contracts::PROVIDER_ERROR_NOT_OPEN,
                                                    "The connection of this adapter is gone");
  return connection;
}

}  // namespace orvandel::vossa::supports::database
