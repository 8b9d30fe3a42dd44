/*
 * Describes the loadable function as a MetaRoutine without properties of its own and makes its
 * instances; character() tells it apart from the other routine kinds.
 */
#include "marnel/meta/meta_external.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaExternal::class_info() {
  static const ClassInfo info = ClassBuilder<MetaExternal, MetaRoutine>("OrvandelModelMetaMetaExternal").build();
  return info;
}

std::shared_ptr<MetaExternal> MetaExternal::create() { return std::make_shared<MetaExternal>(); }

// Sets names only; the library and aggregate flag have to be supplied separately.
std::shared_ptr<MetaExternal> MetaExternal::create_with_names(const std::string& database, const std::string& schema,
                                                              const std::string& name) {
  return make_named<MetaExternal>(database, schema, name);
}

}  // namespace orvandel::model::meta
