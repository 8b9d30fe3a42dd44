/*
 * Describes a stored function as a MetaRoutine without properties of its own and makes its
 * instances, either bare or with database, schema and name set through make_named.
 */
#include "marnel/meta/meta_function.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaFunction::class_info() {
  static const ClassInfo info = ClassBuilder<MetaFunction, MetaRoutine>("OrvandelModelMetaMetaFunction").build();
  return info;
}

std::shared_ptr<MetaFunction> MetaFunction::create() { return std::make_shared<MetaFunction>(); }

std::shared_ptr<MetaFunction> MetaFunction::create_with_names(const std::string& database, const std::string& schema,
                                                              const std::string& name) {
  return make_named<MetaFunction>(database, schema, name);
}

}  // namespace orvandel::model::meta
