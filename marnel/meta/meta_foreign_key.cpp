/*
 * Describes a foreign key by its local columns, the table and columns it refers to, and its match,
 * update and delete rules, and makes its instances. All seven properties are plain strings, so the
 * column lists go through the table as single joined texts and need no const_getter, unlike those
 * of MetaIndex and MetaExclude.
 */
#include "marnel/meta/meta_foreign_key.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaForeignKey::class_info() {
  using C = MetaForeignKey;
  static const ClassInfo info = ClassBuilder<C, MetaConstraint>("OrvandelModelMetaMetaForeignKey")
                                    .property("local-columns", &C::get_local_columns, &C::set_local_columns)
                                    .property("refer-schema", &C::get_refer_schema, &C::set_refer_schema)
                                    .property("refer-table", &C::get_refer_table, &C::set_refer_table)
                                    .property("refer-columns", &C::get_refer_columns, &C::set_refer_columns)
                                    .property("match-method", &C::get_match_method, &C::set_match_method)
                                    .property("update-action", &C::get_update_action, &C::set_update_action)
                                    .property("delete-action", &C::get_delete_action, &C::set_delete_action)
                                    .build();
  return info;
}

std::shared_ptr<MetaForeignKey> MetaForeignKey::create() { return std::make_shared<MetaForeignKey>(); }

// Names the constraint itself, not the table it refers to: `schema` is where the key belongs,
// while refer_schema and refer_table stay for the caller to set.
std::shared_ptr<MetaForeignKey> MetaForeignKey::create_with_names(const std::string& database,
                                                                  const std::string& schema, const std::string& name) {
  return make_named<MetaForeignKey>(database, schema, name);
}

}  // namespace orvandel::model::meta
