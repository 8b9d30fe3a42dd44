/*
 * Describes a materialized view as a MetaView without properties of its own and makes its
 * instances. The factories build this class rather than MetaView, so the object carries its own
 * class description even when it is handled as a view.
 */
#include "marnel/meta/meta_materialized.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaMaterialized::class_info() {
  static const ClassInfo info = ClassBuilder<MetaMaterialized, MetaView>("OrvandelModelMetaMetaMaterialized").build();
  return info;
}

std::shared_ptr<MetaMaterialized> MetaMaterialized::create() { return std::make_shared<MetaMaterialized>(); }

std::shared_ptr<MetaMaterialized> MetaMaterialized::create_with_names(const std::string& database,
                                                                      const std::string& schema,
                                                                      const std::string& name) {
  return make_named<MetaMaterialized>(database, schema, name);
}

}  // namespace orvandel::model::meta
