#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

class MetaSchema;

// A database and its schemas. Its database name is its own name.
class MetaDatabase : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaDatabase> create();
  static std::shared_ptr<MetaDatabase> create_with_name(const std::string& name);

  DbObject character() const override { return DbObject::DATABASE; }

  std::vector<std::shared_ptr<MetaSchema>>& get_schemas() { return m_schemas; }
  const std::vector<std::shared_ptr<MetaSchema>>& get_schemas() const { return m_schemas; }
  // Appends a new schema of this database and returns it.
  std::shared_ptr<MetaSchema> append(const std::string& name);

  const std::vector<ChildList>& child_lists() const override;

private:
  std::vector<std::shared_ptr<MetaSchema>> m_schemas;
};

}  // namespace orvandel::model::meta
