/*
 * Registers a routine's return type, body and parameter list as properties, which is how the
 * generic clone copies them, and extends reset to cover the parameters.
 */
#include "marnel/meta/meta_routine.hpp"

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaRoutine::class_info() {
  using C = MetaRoutine;
  static const ClassInfo info =
      ClassBuilder<C, MetaObject>("OrvandelModelMetaMetaRoutine")
          .property("return-type", &C::get_return_type, &C::set_return_type)
          .property("body", &C::get_body, &C::set_body)
          .property("parameters", const_getter<C, std::vector<std::string>>(&C::get_parameters), &C::set_parameters)
          .build();
  return info;
}

std::shared_ptr<MetaRoutine> MetaRoutine::create() { return std::make_shared<MetaRoutine>(); }

std::shared_ptr<MetaRoutine> MetaRoutine::create_with_names(const std::string& database, const std::string& schema,
                                                            const std::string& name) {
  return make_named<MetaRoutine>(database, schema, name);
}

void MetaRoutine::reset() {
  MetaObject::reset();
  // The base reset empties child lists, and parameters are a plain property; without this line a
  // reload would append a second set. Return type and body stay.
  m_parameters.clear();
}

}  // namespace orvandel::model::meta
