#pragma once

#include <glibmm/refptr.h>

namespace Gio {
class Cancellable;
class File;
}  // namespace Gio

namespace orvandel::vossa::contracts::storage {

// An object that can be stored in and loaded from a file. Implementers derive from
// model::core::Object; an implementer that gives no method of its own reports failure.
class IStorable {
public:
  virtual ~IStorable() = default;

  // True when the object was read from `file`.
  virtual bool load(const Glib::RefPtr<Gio::File>& /*file*/, const Glib::RefPtr<Gio::Cancellable>& /*cancellable*/) {
    return false;
  }
  // True when the object was written to `file`.
  virtual bool save(const Glib::RefPtr<Gio::File>& /*file*/, const Glib::RefPtr<Gio::Cancellable>& /*cancellable*/) {
    return false;
  }
};

}  // namespace orvandel::vossa::contracts::storage
