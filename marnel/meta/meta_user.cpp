/*
 * Registers the user class with no property beyond those of its base and builds user objects.
 */
#include "marnel/meta/meta_user.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaUser::class_info() {
  // Naming MetaRelation as the parent ties the descriptor to the C++ base; the two must stay in
  // step.
  static const ClassInfo info = ClassBuilder<MetaUser, MetaRelation>("OrvandelModelMetaMetaUser").build();
  return info;
}

std::shared_ptr<MetaUser> MetaUser::create() { return std::make_shared<MetaUser>(); }

std::shared_ptr<MetaUser> MetaUser::create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name) {
  return make_named<MetaUser>(database, schema, name);
}

}  // namespace orvandel::model::meta
