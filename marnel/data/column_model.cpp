/*
 * Builds shared column models; create_full() sets name, type and size and leaves flags, scale,
 * origin and the rest at their defaults.
 */
#include "marnel/data/column_model.hpp"

namespace orvandel::model::data {

std::shared_ptr<ColumnModel> ColumnModel::create() { return std::make_shared<ColumnModel>(); }

std::shared_ptr<ColumnModel> ColumnModel::create_full(std::string name, DataType type, std::int64_t data_size) {
  auto column = create();
  column->set_name(std::move(name));
  column->set_data_type(type);
  column->set_data_size(data_size);
  return column;
}

}  // namespace orvandel::model::data
