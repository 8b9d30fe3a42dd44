/*
 * Registers roles as a class on top of MetaRelation, adding no properties to its password and
 * privileges, and makes them either unnamed or with database, schema and name already set.
 */
#include "marnel/meta/meta_role.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaRole::class_info() {
  static const ClassInfo info = ClassBuilder<MetaRole, MetaRelation>("OrvandelModelMetaMetaRole").build();
  return info;
}

std::shared_ptr<MetaRole> MetaRole::create() { return std::make_shared<MetaRole>(); }

std::shared_ptr<MetaRole> MetaRole::create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name) {
  return make_named<MetaRole>(database, schema, name);
}

}  // namespace orvandel::model::meta
