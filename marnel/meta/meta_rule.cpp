/*
 * Registers a rule's event and definition as properties with getters and setters, which lets the
 * generic clone copy both with no code here.
 */
#include "marnel/meta/meta_rule.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaRule::class_info() {
  static const ClassInfo info = ClassBuilder<MetaRule, MetaObject>("OrvandelModelMetaMetaRule")
                                    .property("event", &MetaRule::get_event, &MetaRule::set_event)
                                    .property("definition", &MetaRule::get_definition, &MetaRule::set_definition)
                                    .build();
  return info;
}

std::shared_ptr<MetaRule> MetaRule::create() { return std::make_shared<MetaRule>(); }

std::shared_ptr<MetaRule> MetaRule::create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name) {
  // The names go straight into the fields, not through the property setters; event and definition
  // are left for the caller to set.
  return make_named<MetaRule>(database, schema, name);
}

}  // namespace orvandel::model::meta
