/*
 * Registers the trigger's fields as named properties and builds trigger objects. The patcher walks
 * these registered properties rather than the C++ members, so the strings given here become the
 * keys of its difference and slice maps, for example "for-each" for the member `for_each`.
 */
#include "marnel/meta/meta_trigger.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaTrigger::class_info() {
  using C = MetaTrigger;
  // Built on the first call and shared from then on, so the class has one descriptor with one
  // address. A field left out of this chain is neither compared nor sliced by the patcher.
  static const ClassInfo info = ClassBuilder<C, MetaObject>("OrvandelModelMetaMetaTrigger")
                                    .property("target", &C::get_target, &C::set_target)
                                    .property("definer", &C::get_definer, &C::set_definer)
                                    .property("timing", &C::get_timing, &C::set_timing)
                                    .property("event", &C::get_event, &C::set_event)
                                    .property("for-each", &C::get_for_each, &C::set_for_each)
                                    .property("order", &C::get_order, &C::set_order)
                                    .property("order-trigger", &C::get_order_trigger, &C::set_order_trigger)
                                    .property("body", &C::get_body, &C::set_body)
                                    .build();
  return info;
}

std::shared_ptr<MetaTrigger> MetaTrigger::create() { return std::make_shared<MetaTrigger>(); }

std::shared_ptr<MetaTrigger> MetaTrigger::create_with_names(const std::string& database, const std::string& schema,
                                                            const std::string& name) {
  return make_named<MetaTrigger>(database, schema, name);
}

std::shared_ptr<MetaTrigger> MetaTrigger::create_with_body(const std::string& database, const std::string& schema,
                                                           const std::string& name, const std::string& body) {
  auto trigger = make_named<MetaTrigger>(database, schema, name);
  // Written to the member directly, without going through set_body; the object has just been made
  // and no one else holds it yet.
  trigger->m_body = body;
  return trigger;
}

}  // namespace orvandel::model::meta
