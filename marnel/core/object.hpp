#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <glibmm/ustring.h>
#include <sigc++/signal.h>

#include "marnel/core/property_value.hpp"

namespace orvandel::model::core {

class Object;

enum PropertyFlags : unsigned {
  READABLE = 1u << 0,
  WRITABLE = 1u << 1,
  CONSTRUCT = 1u << 2,
  CONSTRUCT_ONLY = 1u << 3,
  READWRITE = READABLE | WRITABLE,
};

// One property of a class: its canonical kebab-case name, its declared value type and its accessors.
struct PropertyInfo {
  std::string name;
  ValueKind kind = ValueKind::NONE;
  std::type_index type = typeid(void);
  unsigned flags = READWRITE;
  std::function<PropertyValue(const Object&)> get;
  std::function<void(Object&, const PropertyValue&)> set;
  // Read-only container properties: appends every element of the source's container to the target's.
  std::function<void(const Object& source, Object& target)> copy_into;

  bool readable() const { return flags & READABLE; }
  bool writable() const { return (flags & WRITABLE) && set; }
  bool construct() const { return flags & (CONSTRUCT | CONSTRUCT_ONLY); }
};

using ConstructArgs = std::vector<std::pair<const PropertyInfo*, PropertyValue>>;

// Run-time type of a class: its name, parent, properties and (for concrete classes) how to create it
// with construct properties.
class ClassInfo {
public:
  using Creator = std::function<std::shared_ptr<Object>(const ConstructArgs&)>;

  ClassInfo(std::string name, const ClassInfo* parent, std::vector<PropertyInfo> properties, Creator create,
            std::type_index type);

  const std::string& name() const { return m_name; }
  const ClassInfo* parent() const { return m_parent; }
  std::type_index type() const { return m_type; }
  bool instantiable() const { return static_cast<bool>(m_create); }

  // Every property, inherited ones included: base classes first, each in declaration order.
  const std::vector<const PropertyInfo*>& properties() const;
  // Lookup treats "-" and "_" alike.
  const PropertyInfo* find_property(std::string_view name) const;
  bool is_a(const ClassInfo& other) const;

  std::shared_ptr<Object> create(const ConstructArgs& args = {}) const;

private:
  std::string m_name;
  const ClassInfo* m_parent;
  std::vector<PropertyInfo> m_own;
  Creator m_create;
  std::type_index m_type;
  std::vector<const PropertyInfo*> m_all;
};

// Base of every class whose state is reachable through its properties (serialisation, cloning and
// construct-time injection all go through the property table).
class Object : public std::enable_shared_from_this<Object> {
public:
  virtual ~Object();

  static const ClassInfo& class_info();
  virtual const ClassInfo& get_class_info() const { return class_info(); }

  PropertyValue get_property(std::string_view name) const;
  bool set_property(std::string_view name, const PropertyValue& value);

  // Emitted with the property's name after a property changed its value.
  sigc::signal<void(const std::string&)>& signal_notify() { return m_signal_notify; }

protected:
  // Stores a new value and notifies when it differs.
  template <class V, class U> void update(V& field, U&& value, const char* name) {
    if (field == value) return;
    field = std::forward<U>(value);
    m_signal_notify.emit(name);
  }

  Object() = default;
  // A copy has no handlers of its own yet: connections stay with the source.
  Object(const Object&) : std::enable_shared_from_this<Object>() {}
  Object& operator=(const Object&) { return *this; }

private:
  sigc::signal<void(const std::string&)> m_signal_notify;
};

// Declares a notifying property `name` of type T with its getter, setter and field m_<name>.
#define ORVANDEL_PROPERTY(T, name)                                    \
public:                                                               \
  const T& get_##name() const { return m_##name; }                    \
  void set_##name(const T& value) { update(m_##name, value, #name); } \
                                                                      \
private:                                                              \
  T m_##name{};

// ---- value traits: how a C++ type maps to a property value --------------------------------------

template <class T> struct is_shared_ptr : std::false_type {};
template <class T> struct is_shared_ptr<std::shared_ptr<T>> : std::true_type { using element = T; };

// Specialise for an enumeration that is a bit mask.
template <class E> struct is_flags : std::false_type {};

template <class V, class = void> struct ValueTraits;

template <> struct ValueTraits<bool> {
  static constexpr ValueKind kind = ValueKind::BOOLEAN;
  static PropertyValue to(bool v) { return PropertyValue::from_bool(v); }
  static bool from(const PropertyValue& v) { return v.get_bool(); }
};

template <class V> struct ValueTraits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static constexpr ValueKind kind = [] {
    if constexpr (std::is_same_v<V, char> || std::is_same_v<V, signed char>) return ValueKind::CHAR;
    else if constexpr (std::is_same_v<V, unsigned char>) return ValueKind::UCHAR;
    else if constexpr (std::is_same_v<V, long>) return ValueKind::LONG;
    else if constexpr (std::is_same_v<V, unsigned long>) return ValueKind::ULONG;
    else if constexpr (std::is_same_v<V, long long>) return ValueKind::INT64;
    else if constexpr (std::is_same_v<V, unsigned long long>) return ValueKind::UINT64;
    else if constexpr (std::is_signed_v<V>) return ValueKind::INT;
    else return ValueKind::UINT;
  }();
  static PropertyValue to(V v) {
    if constexpr (std::is_signed_v<V>) return PropertyValue::from_signed(kind, v);
    else return PropertyValue::from_unsigned(kind, v);
  }
  static V from(const PropertyValue& v) {
    if constexpr (std::is_signed_v<V>) return static_cast<V>(v.get_int64());
    else return static_cast<V>(v.get_uint64());
  }
};

template <class V> struct ValueTraits<V, std::enable_if_t<std::is_enum_v<V>>> {
  static constexpr ValueKind kind = is_flags<V>::value ? ValueKind::FLAGS : ValueKind::ENUM;
  static PropertyValue to(V v) { return PropertyValue::from_signed(kind, static_cast<std::int64_t>(v)); }
  static V from(const PropertyValue& v) { return static_cast<V>(v.get_int64()); }
};

template <class V> struct ValueTraits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static constexpr ValueKind kind = std::is_same_v<V, float> ? ValueKind::FLOAT : ValueKind::DOUBLE;
  static PropertyValue to(V v) { return PropertyValue::from_double(kind, v); }
  static V from(const PropertyValue& v) { return static_cast<V>(v.get_double()); }
};

template <> struct ValueTraits<std::string> {
  static constexpr ValueKind kind = ValueKind::STRING;
  static PropertyValue to(const std::string& v) { return PropertyValue::from_string(v); }
  static std::string from(const PropertyValue& v) { return v.get_string(); }
};

template <> struct ValueTraits<Glib::ustring> {
  static constexpr ValueKind kind = ValueKind::STRING;
  static PropertyValue to(const Glib::ustring& v) { return PropertyValue::from_string(v.raw()); }
  static Glib::ustring from(const PropertyValue& v) { return v.get_string(); }
};

template <> struct ValueTraits<Glib::DateTime> {
  static constexpr ValueKind kind = ValueKind::DATE_TIME;
  static PropertyValue to(const Glib::DateTime& v) { return PropertyValue::from_date_time(v); }
  static Glib::DateTime from(const PropertyValue& v) { return v.get_date_time(); }
};

template <> struct ValueTraits<std::vector<std::string>> {
  static constexpr ValueKind kind = ValueKind::STRING_ARRAY;
  static PropertyValue to(const std::vector<std::string>& v) { return PropertyValue::from_strings(v); }
  static std::vector<std::string> from(const PropertyValue& v) { return v.get_strings(); }
};

template <class T> struct ValueTraits<std::shared_ptr<T>> {
  static constexpr ValueKind kind = ValueKind::OBJECT;
  static PropertyValue to(const std::shared_ptr<T>& v) {
    return PropertyValue::from_object(
        std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(v)),
        typeid(std::remove_const_t<T>));
  }
  static std::shared_ptr<T> from(const PropertyValue& v) {
    // An object value always points at the declared type it was made for.
    if (v.type() != std::type_index(typeid(std::remove_const_t<T>))) return nullptr;
    return std::static_pointer_cast<T>(v.get_object());
  }
};

// ---- class builder ------------------------------------------------------------------------------

// Declares the class info of T, derived from Base:
//   static const ClassInfo& class_info() {
//     static const ClassInfo info = ClassBuilder<Foo, Bar>("OrvandelFoo")
//         .property("line-width", &Foo::get_line_width, &Foo::set_line_width)
//         .construct("log-manager", &Foo::m_log_manager)
//         .build();
//     return info;
//   }
template <class T, class Base = Object> class ClassBuilder {
public:
  explicit ClassBuilder(std::string name) : m_name(std::move(name)) {}

  // A read-write (or read-only, without setter) property from member functions.
  template <class G, class S = std::nullptr_t>
  ClassBuilder& property(std::string name, G getter, S setter = nullptr, unsigned flags = 0) {
    using V = std::decay_t<std::invoke_result_t<G, const T&>>;
    PropertyInfo info;
    info.name = std::move(name);
    info.kind = ValueTraits<V>::kind;
    info.type = typeid(typename type_of<V>::type);
    info.get = [getter](const Object& o) { return ValueTraits<V>::to(std::invoke(getter, static_cast<const T&>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      info.set = [setter](Object& o, const PropertyValue& v) {
        std::invoke(setter, static_cast<T&>(o), ValueTraits<V>::from(v));
      };
      info.flags = flags ? flags : READWRITE;
    } else {
      info.flags = flags ? flags : READABLE;
    }
    m_properties.push_back(std::move(info));
    return *this;
  }

  // A property bound straight to a data member; construct properties are set before the object is
  // handed out, so constructors of T need no arguments for them.
  template <class V> ClassBuilder& member(std::string name, V T::*field, unsigned flags = READWRITE) {
    PropertyInfo info;
    info.name = std::move(name);
    info.kind = ValueTraits<V>::kind;
    info.type = typeid(typename type_of<V>::type);
    info.flags = flags;
    info.get = [field](const Object& o) { return ValueTraits<V>::to(static_cast<const T&>(o).*field); };
    info.set = [field](Object& o, const PropertyValue& v) { static_cast<T&>(o).*field = ValueTraits<V>::from(v); };
    m_properties.push_back(std::move(info));
    return *this;
  }

  template <class V> ClassBuilder& construct(std::string name, V T::*field) {
    return member(std::move(name), field, READWRITE | CONSTRUCT);
  }

  // A read-only container property (a list or map that the object owns); a clone receives the
  // source's elements through the container's own insertion.
  template <class C> ClassBuilder& container(std::string name, C T::*field) {
    PropertyInfo info;
    info.name = std::move(name);
    info.kind = ValueKind::OTHER;
    info.type = typeid(C);
    info.flags = READABLE;
    info.get = [](const Object&) { return PropertyValue(ValueKind::OTHER, std::monostate{}, typeid(C)); };
    info.copy_into = [field](const Object& s, Object& t) {
      const C& from = static_cast<const T&>(s).*field;
      C& to = static_cast<T&>(t).*field;
      if (&from == &to) return;
      if constexpr (requires { typename C::mapped_type; }) {
        // A map takes each pair with its own set operation: an existing key gets the source's value.
        for (const auto& [key, value] : from) to.insert_or_assign(key, value);
      } else if constexpr (requires(C & c) { c.push_back(*from.begin()); }) {
        for (const auto& element : from) to.push_back(element);
      } else {
        for (const auto& element : from) to.insert(element);
      }
    };
    m_properties.push_back(std::move(info));
    return *this;
  }

  ClassBuilder& abstract() {
    m_abstract = true;
    return *this;
  }

  ClassInfo build() {
    ClassInfo::Creator create;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      if (!m_abstract) {
        create = [](const ConstructArgs& args) -> std::shared_ptr<Object> {
          auto object = std::make_shared<T>();
          for (const auto& [property, value] : args)
            if (property->set) property->set(*object, value);
          if constexpr (requires(T & t) { t.constructed(); }) object->constructed();
          return object;
        };
      }
    }
    return ClassInfo(std::move(m_name), &Base::class_info(), std::move(m_properties), std::move(create), typeid(T));
  }

private:
  template <class V> struct type_of { using type = V; };
  template <class U> struct type_of<std::shared_ptr<U>> { using type = std::remove_const_t<U>; };

  std::string m_name;
  std::vector<PropertyInfo> m_properties;
  bool m_abstract = false;
};

// Declares the class info accessors of a class; define class_info() in the source with ClassBuilder.
#define ORVANDEL_OBJECT_CLASS                                    \
public:                                                          \
  static const ::orvandel::model::core::ClassInfo& class_info(); \
  const ::orvandel::model::core::ClassInfo& get_class_info() const override { return class_info(); }

}  // namespace orvandel::model::core
