/*
 * Creates data sets and finds a table by scanning in order, stepping over empty pointers and
 * comparing the entity name exactly.
 */
#include "marnel/data/data_set_model.hpp"

namespace orvandel::model::data {

std::shared_ptr<DataSetModel> DataSetModel::create() { return std::make_shared<DataSetModel>(); }

Glib::RefPtr<TableModel> DataSetModel::find_table(const std::string& entity) const {
  for (const auto& table : m_tables)
    if (table && table->get_entity() == entity) return table;
  return {};
}

}  // namespace orvandel::model::data
