/*
 * Copies an object through its class's property table in two passes: construct values go into
 * creation, then the rest is applied to the finished clone.
 */
#include "vossa/contracts/iclonable.hpp"

#include <glib.h>

#include "marnel/core/object.hpp"

namespace orvandel::vossa::contracts {

using model::core::ClassInfo;
using model::core::ConstructArgs;
using model::core::Object;

std::shared_ptr<Object> IClonable::clone() const {
  const auto* self = dynamic_cast<const Object*>(this);
  // An implementer that is not an Object logs a critical message here and yields null.
  g_return_val_if_fail(self != nullptr, nullptr);
  return clone_object(*self);
}

std::shared_ptr<Object> IClonable::clone_object(const Object& source) {
  const ClassInfo& info = source.get_class_info();

  ConstructArgs args;
  for (const auto* property : info.properties())
    if (property->construct() && property->get) args.emplace_back(property, property->get(source));
  auto clone = info.create(args);
  if (!clone) return nullptr;

  for (const auto* property : info.properties()) {
    if (property->writable() && property->get) {
      // Construct-only values were given at creation and cannot change afterwards.
      if (property->flags & model::core::CONSTRUCT_ONLY) continue;
      // A construct property that stays writable is set a second time here.
      property->set(*clone, property->get(source));
    } else if (property->copy_into) {
      // Also reached by a writable property that has no getter.
      property->copy_into(source, *clone);
    }
  }
  return clone;
}

}  // namespace orvandel::vossa::contracts
