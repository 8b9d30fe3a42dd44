#pragma once

#include <memory>

namespace orvandel::model::core {
class Object;
}

namespace orvandel::vossa::contracts {

// An object that can copy itself. Implementers derive from model::core::Object; the default
// works through its property table.
class IClonable {
public:
  virtual ~IClonable() = default;

  // A new object of the same class: construct properties are given at creation, every other
  // writable property is set afterwards, and read-only list and map properties receive the
  // source's elements. Null when the class cannot be created (abstract) or the implementer is
  // not an object.
  virtual std::shared_ptr<model::core::Object> clone() const;

  // The default form, also for objects that do not implement the interface.
  static std::shared_ptr<model::core::Object> clone_object(const model::core::Object& source);
};

}  // namespace orvandel::vossa::contracts
