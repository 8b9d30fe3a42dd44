/*
 * Describes a check constraint as a MetaConstraint with two further properties and makes its
 * instances. The three names are left to make_named; the expression is stored afterwards, straight
 * into the field.
 */
#include "marnel/meta/meta_check.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaCheck::class_info() {
  static const ClassInfo info = ClassBuilder<MetaCheck, MetaConstraint>("OrvandelModelMetaMetaCheck")
                                    .property("check", &MetaCheck::get_check, &MetaCheck::set_check)
                                    .property("enforced", &MetaCheck::get_enforced, &MetaCheck::set_enforced)
                                    .build();
  return info;
}

// A default-made check starts enforced, so code that describes one the server does not enforce has
// to clear the flag itself.
MetaCheck::MetaCheck() : m_enforced(true) {}

std::shared_ptr<MetaCheck> MetaCheck::create() { return std::make_shared<MetaCheck>(); }

std::shared_ptr<MetaCheck> MetaCheck::create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& name, const std::string& check) {
  auto object = make_named<MetaCheck>(database, schema, name);
  object->m_check = check;
  return object;
}

}  // namespace orvandel::model::meta
