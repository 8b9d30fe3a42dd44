#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "marnel/data/table_model.hpp"

namespace orvandel::model::data {

// An ordered set of table models (the tables of one schema, for comparing and transferring data).
class DataSetModel {
public:
  DataSetModel() = default;
  static std::shared_ptr<DataSetModel> create();

  const std::string& get_name() const { return m_name; }
  void set_name(std::string name) { m_name = std::move(name); }
  // The tables, editable in place.
  std::vector<Glib::RefPtr<TableModel>>& get_tables() { return m_tables; }
  const std::vector<Glib::RefPtr<TableModel>>& get_tables() const { return m_tables; }
  // The first table whose entity is `entity`, or none.
  Glib::RefPtr<TableModel> find_table(const std::string& entity) const;

private:
  std::string m_name;
  std::vector<Glib::RefPtr<TableModel>> m_tables;
};

}  // namespace orvandel::model::data
