/*
 * Registers the key columns of a unique constraint as one text-list property and builds such
 * constraints. The patcher compares the list as a whole, so (a, b) against (b, a) counts as a
 * change of "columns".
 */
#include "marnel/meta/meta_unique.hpp"

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaUnique::class_info() {
  using C = MetaUnique;
  static const ClassInfo info =
      ClassBuilder<C, MetaConstraint>("OrvandelModelMetaMetaUnique")
          .property("columns", const_getter<C, std::vector<std::string>>(&C::get_columns), &C::set_columns)
          .build();
  return info;
}

std::shared_ptr<MetaUnique> MetaUnique::create() { return std::make_shared<MetaUnique>(); }

std::shared_ptr<MetaUnique> MetaUnique::create_with_names(const std::string& database, const std::string& schema,
                                                          const std::string& name) {
  return make_named<MetaUnique>(database, schema, name);
}

}  // namespace orvandel::model::meta
