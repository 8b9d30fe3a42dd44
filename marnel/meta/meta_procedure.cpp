/*
 * Registers the procedure class with MetaRoutine as its base and adds no properties of its own.
 * Objects come back either unnamed or with database, schema and name filled in by make_named.
 */
#include "marnel/meta/meta_procedure.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaProcedure::class_info() {
  static const ClassInfo info = ClassBuilder<MetaProcedure, MetaRoutine>("OrvandelModelMetaMetaProcedure").build();
  return info;
}

std::shared_ptr<MetaProcedure> MetaProcedure::create() { return std::make_shared<MetaProcedure>(); }

std::shared_ptr<MetaProcedure> MetaProcedure::create_with_names(const std::string& database, const std::string& schema,
                                                                const std::string& name) {
  return make_named<MetaProcedure>(database, schema, name);
}

}  // namespace orvandel::model::meta
