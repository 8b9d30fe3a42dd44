/*
 * Describes an exclusion constraint, whose one property beyond MetaConstraint is its list of
 * elements, and makes its instances.
 */
#include "marnel/meta/meta_exclude.hpp"

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaExclude::class_info() {
  using C = MetaExclude;
  // The header has a second, non-const get_columns, so the plain address would be ambiguous;
  // const_getter names the class and value type to select the read-only one.
  static const ClassInfo info =
      ClassBuilder<C, MetaConstraint>("OrvandelModelMetaMetaExclude")
          .property("columns", const_getter<C, std::vector<std::string>>(&C::get_columns), &C::set_columns)
          .build();
  return info;
}

std::shared_ptr<MetaExclude> MetaExclude::create() { return std::make_shared<MetaExclude>(); }

std::shared_ptr<MetaExclude> MetaExclude::create_with_names(const std::string& database, const std::string& schema,
                                                            const std::string& name) {
  return make_named<MetaExclude>(database, schema, name);
}

}  // namespace orvandel::model::meta
