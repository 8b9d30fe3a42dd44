#include "interface/model/relation.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& Relation::class_info() {
  static const ClassInfo info =
      ClassBuilder<Relation, Line>("OrvandelInterfaceModelRelation")
          .property("schema", &Relation::get_schema, &Relation::set_schema)
          .property("field-source", &Relation::get_field_source, &Relation::set_field_source)
          .property("field-target", &Relation::get_field_target, &Relation::set_field_target)
          .property("entity-source", &Relation::get_entity_source, &Relation::set_entity_source)
          .property("entity-target", &Relation::get_entity_target, &Relation::set_entity_target)
          .build();
  return info;
}

Relation::Relation() {
  set_kind(NodeKind::RELATION);
  set_arrow_begin(ArrowKind::ZERO_MANY);
  set_arrow_end(ArrowKind::ZERO_MANY);
}

}  // namespace orvandel::interface::model
