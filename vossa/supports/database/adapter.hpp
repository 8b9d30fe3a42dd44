#pragma once

#include <memory>

#include "vossa/contracts/database/iadaptable.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::vossa::supports::database {

// The adapter every back end derives from: it fills nothing itself, and fills a data set by filling
// each of its tables in order.
class Adapter : public contracts::database::IAdaptable {
public:
  explicit Adapter(const std::shared_ptr<contracts::database::IConnection>& connection);
  // An adapter of `connection`; null, with a critical message, for a null connection.
  static std::shared_ptr<Adapter> create(const std::shared_ptr<contracts::database::IConnection>& connection);

  void fill_meta_object(model::meta::MetaObject& meta_object, bool deep, bool detailed) override;
  void fill_data_table(model::data::TableModel& table) override;
  void fill_data_set(model::data::DataSetModel& dataset) override;
  void load_privileges(std::map<std::string, std::string>& matrix, const std::vector<std::string>& levels) override;

protected:
  // The connection that owns this adapter. The adapter holds no reference: a connection that is
  // gone fails the fill with a "default" error.
  std::shared_ptr<contracts::database::IConnection> connection() const;

private:
  std::weak_ptr<contracts::database::IConnection> m_connection;
};

}  // namespace orvandel::vossa::supports::database
