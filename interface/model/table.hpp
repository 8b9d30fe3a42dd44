#pragma once

#include <memory>
#include <string>

#include "interface/model/entity.hpp"

namespace orvandel::model::meta {
class MetaTable;
}

namespace orvandel::interface::model {

// A table box: its columns come from the table object it holds, which a model file keeps in the
// member "table".
class Table : public Entity {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Table> create() { return std::make_shared<Table>(); }
  Table();

  // May be null (a model file whose table could not be read).
  const std::shared_ptr<::orvandel::model::meta::MetaTable>& get_meta() const { return m_meta; }
  void set_meta(const std::shared_ptr<::orvandel::model::meta::MetaTable>& meta) { update(m_meta, meta, "meta"); }
  void append_column(const std::string& name, const std::string& type, bool is_primary_key, bool is_selected);
  void delete_column(const std::string& name);

  const Columns& get_columns() const override;
  void load(ContentValue object) override;
  void load_ahead(ContentValue object, const std::shared_ptr<::orvandel::model::meta::MetaObject>& ahead) override;
  // The table object of a node object, read on any thread; null when it holds none.
  static std::shared_ptr<::orvandel::model::meta::MetaObject> read_meta(ContentValue object);
  void save(JsonBuilder* builder) override;

private:
  std::shared_ptr<::orvandel::model::meta::MetaTable> m_meta;
};

}  // namespace orvandel::interface::model
