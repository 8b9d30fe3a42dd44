/*
 * Keeps a database's schemas in one list, in the order they were added, and exposes it through
 * both the class description and the child lists.
 */
#include "marnel/meta/meta_database.hpp"

#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaDatabase::class_info() {
  static const ClassInfo info = ClassBuilder<MetaDatabase, MetaObject>("OrvandelModelMetaMetaDatabase")
                                    .container("schemas", &MetaDatabase::m_schemas)
                                    .build();
  return info;
}

std::shared_ptr<MetaDatabase> MetaDatabase::create() { return std::make_shared<MetaDatabase>(); }

std::shared_ptr<MetaDatabase> MetaDatabase::create_with_name(const std::string& name) {
  // The name is passed twice: "shop" becomes both the database name and the object's own name,
  // with the schema left empty.
  return make_named<MetaDatabase>(name, {}, name);
}

// Reads this object's name at the time of the call, so the name must be set first. Names are not
// compared: appending "a" twice gives two schemas. The list and the caller share the returned
// object.
std::shared_ptr<MetaSchema> MetaDatabase::append(const std::string& name) {
  auto schema = MetaSchema::create_with_names(get_name(), name);
  m_schemas.push_back(schema);
  return schema;
}

const std::vector<ChildList>& MetaDatabase::child_lists() const {
  static const std::vector<ChildList> lists = {child_list("schemas", &MetaDatabase::m_schemas)};
  return lists;
}

}  // namespace orvandel::model::meta
