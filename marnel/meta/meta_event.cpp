/*
 * Describes a scheduled event by six text properties on top of MetaObject and makes its instances.
 * The kind is a string here, unlike the property of the same name in MetaClassify, which is a
 * DbObject.
 */
#include "marnel/meta/meta_event.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaEvent::class_info() {
  using C = MetaEvent;
  static const ClassInfo info = ClassBuilder<C, MetaObject>("OrvandelModelMetaMetaEvent")
                                    .property("definer", &C::get_definer, &C::set_definer)
                                    .property("kind", &C::get_kind, &C::set_kind)
                                    .property("schedule", &C::get_schedule, &C::set_schedule)
                                    .property("state", &C::get_state, &C::set_state)
                                    .property("completion", &C::get_completion, &C::set_completion)
                                    .property("body", &C::get_body, &C::set_body)
                                    .build();
  return info;
}

std::shared_ptr<MetaEvent> MetaEvent::create() { return std::make_shared<MetaEvent>(); }

// Gives the event its three names only. The definer, schedule, state and the other texts are for
// the caller to fill in, and the kind has to be set to agree with the schedule.
std::shared_ptr<MetaEvent> MetaEvent::create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& name) {
  return make_named<MetaEvent>(database, schema, name);
}

}  // namespace orvandel::model::meta
