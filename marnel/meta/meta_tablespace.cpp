/*
 * Registers tablespaces directly under MetaObject and adds no properties, so their class info
 * brings nothing beyond the shared ones, such as names, comment and attributes; make_named fills
 * in the three names.
 */
#include "marnel/meta/meta_tablespace.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaTablespace::class_info() {
  static const ClassInfo info = ClassBuilder<MetaTablespace, MetaObject>("OrvandelModelMetaMetaTablespace").build();
  return info;
}

std::shared_ptr<MetaTablespace> MetaTablespace::create() { return std::make_shared<MetaTablespace>(); }

std::shared_ptr<MetaTablespace> MetaTablespace::create_with_names(const std::string& database,
                                                                  const std::string& schema, const std::string& name) {
  return make_named<MetaTablespace>(database, schema, name);
}

}  // namespace orvandel::model::meta
