#pragma once

#include <memory>

#include <glib-object.h>

#include <glibmm/object.h>
#include <glibmm/refptr.h>
#include <glibmm/wrap.h>

namespace orvandel::interface::helpers {

// A weak reference to a GObject-based C++ object, for callbacks that may outlive what they
// update: get() gives a new reference while the object lives, null afterwards. Copies share one
// GWeakRef.
template <class T> class WeakObject {
public:
  WeakObject() = default;
  explicit WeakObject(const Glib::RefPtr<T>& object) : m_ref(std::make_shared<Holder>(object ? object->gobj() : nullptr)) {}

  Glib::RefPtr<T> get() const {
    if (!m_ref) return {};
    GObject* object = G_OBJECT(g_weak_ref_get(&m_ref->ref));
    if (!object) return {};
    // g_weak_ref_get gave a strong reference: the wrapper takes it over.
    return std::dynamic_pointer_cast<T>(Glib::wrap(object, false));
  }

private:
  struct Holder {
    explicit Holder(gpointer object) { g_weak_ref_init(&ref, object); }
    ~Holder() { g_weak_ref_clear(&ref); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    mutable GWeakRef ref;
  };
  std::shared_ptr<Holder> m_ref;
};

}  // namespace orvandel::interface::helpers
