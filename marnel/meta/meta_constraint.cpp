/*
 * Describes the plain constraint, which adds no property of its own to MetaObject, and makes it by
 * name. MetaCheck, MetaExclude and MetaForeignKey name this class as their base in their own
 * descriptions.
 */
#include "marnel/meta/meta_constraint.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaConstraint::class_info() {
  static const ClassInfo info = ClassBuilder<MetaConstraint, MetaObject>("OrvandelModelMetaMetaConstraint").build();
  return info;
}

std::shared_ptr<MetaConstraint> MetaConstraint::create() { return std::make_shared<MetaConstraint>(); }

std::shared_ptr<MetaConstraint> MetaConstraint::create_with_names(const std::string& database,
                                                                  const std::string& schema, const std::string& name) {
  return make_named<MetaConstraint>(database, schema, name);
}

}  // namespace orvandel::model::meta
