#pragma once

// Owners for the handles of C libraries, so that nothing leaks on an error path: a unique_ptr that
// frees with the library's function, a reference holder for GObjects and a signal connection that
// ends with its scope. Header-only and free of everything but GLib and sigc++, so that every library
// of the project (the provider too) may use it.

#include <memory>
#include <utility>

#include <glib-object.h>
#include <sigc++/connection.h>

namespace orvandel::model::core {

// Calls `Free` on a non-null pointer.
template <auto Free> struct FreeWith {
  template <class T> void operator()(T* pointer) const noexcept {
    if (pointer) Free(pointer);
  }
};

// A handle freed with `Free`: CHandle<gchar, g_free>, CHandle<MYSQL, mysql_close>.
template <class T, auto Free> using CHandle = std::unique_ptr<T, FreeWith<Free>>;

using CharsHandle = CHandle<gchar, g_free>;

// Holds one reference of a GObject: copying adds a reference, destroying drops it.
template <class T> class GObjectPtr {
public:
  GObjectPtr() noexcept = default;
  // Takes over a reference the caller owns (the result of a `_new` function); null is allowed.
  static GObjectPtr adopt(T* object) noexcept { return GObjectPtr(object); }
  // Adds a reference of its own; null is allowed.
  static GObjectPtr share(T* object) noexcept {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) noexcept : m_object(other.m_object) {
    if (m_object) g_object_ref(m_object);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GObjectPtr& operator=(const GObjectPtr& other) noexcept {
    // The new reference is taken before the old one goes: assigning a holder to itself (or to
    // another holder of the same object) must not drop the last reference on the way.
    GObjectPtr copy(other);
    swap(copy);
    return *this;
  }
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    GObjectPtr taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  T* get() const noexcept { return m_object; }
  T* operator->() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }
  // Drops the reference (and takes over `object`'s, when given).
  void reset(T* object = nullptr) noexcept {
    T* old = std::exchange(m_object, object);
    if (old) g_object_unref(old);
  }
  // Hands the reference to the caller.
  [[nodiscard]] T* release() noexcept { return std::exchange(m_object, nullptr); }
  void swap(GObjectPtr& other) noexcept { std::swap(m_object, other.m_object); }

  friend bool operator==(const GObjectPtr& a, const GObjectPtr& b) noexcept { return a.m_object == b.m_object; }

private:
  explicit GObjectPtr(T* object) noexcept : m_object(object) {}

  T* m_object = nullptr;
};

// A main-loop source attached by its owner: destroyed (never to dispatch again) and released with it.
struct SourceDestroy {
  void operator()(GSource* source) const noexcept {
    if (!source) return;
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using SourceHandle = std::unique_ptr<GSource, SourceDestroy>;

// A sigc++ connection that is disconnected when the holder ends or takes another connection.
class ScopedConnection {
public:
  ScopedConnection() noexcept = default;
  ScopedConnection(sigc::connection connection) noexcept : m_connection(std::move(connection)) {}  // NOLINT
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ScopedConnection(ScopedConnection&& other) noexcept : m_connection(std::exchange(other.m_connection, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      m_connection.disconnect();
      m_connection = std::exchange(other.m_connection, {});
    }
    return *this;
  }
  ScopedConnection& operator=(sigc::connection connection) noexcept {
    m_connection.disconnect();
    m_connection = std::move(connection);
    return *this;
  }
  ~ScopedConnection() { m_connection.disconnect(); }

  void disconnect() noexcept { m_connection.disconnect(); }
  bool connected() const noexcept { return m_connection.connected(); }
  // Lets the connection outlive the holder.
  sigc::connection release() noexcept { return std::exchange(m_connection, {}); }

private:
  sigc::connection m_connection;
};

}  // namespace orvandel::model::core
