/*
 * Holds one property value as a kind, a variant and a type index, and reads, prints and compares
 * it. The getters test which alternative the variant holds and ignore the kind; when none they can
 * read is there, they give zero, false or an empty result, so a caller who must tell an unset
 * value from a zero asks is_set() first. describe() goes by the kind for OBJECT and OTHER and by
 * the held alternative for the rest, while operator== needs kind, type and alternative to agree.
 */
#include "marnel/core/property_value.hpp"

#include <sstream>

namespace orvandel::model::core {

const char* value_kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::NONE: return "none";
    case ValueKind::BOOLEAN: return "gboolean";
    case ValueKind::CHAR: return "gchar";
    case ValueKind::UCHAR: return "guchar";
    case ValueKind::INT: return "gint";
    case ValueKind::UINT: return "guint";
    case ValueKind::LONG: return "glong";
    case ValueKind::ULONG: return "gulong";
    case ValueKind::INT64: return "gint64";
    case ValueKind::UINT64: return "guint64";
    case ValueKind::ENUM: return "GEnum";
    case ValueKind::FLAGS: return "GFlags";
    case ValueKind::FLOAT: return "gfloat";
    case ValueKind::DOUBLE: return "gdouble";
    case ValueKind::STRING: return "gchararray";
    case ValueKind::DATE_TIME: return "GDateTime";
    case ValueKind::STRING_ARRAY: return "GStrv";
    case ValueKind::OBJECT: return "GObject";
    case ValueKind::OTHER: return "gpointer";
  }
  // Reached only by a number outside the enum, such as one made by a cast.
  return "none";
}

// Nothing checks that `kind` suits the alternative in `data`; the caller must pair them, as
// from_bool() does.
PropertyValue::PropertyValue(ValueKind kind, Storage data, std::type_index type)
    : m_kind(kind), m_data(std::move(data)), m_type(type) {}

bool PropertyValue::get_bool() const {
  if (auto* b = std::get_if<bool>(&m_data)) return *b;
  if (auto* i = std::get_if<std::int64_t>(&m_data)) return *i != 0;
  if (auto* u = std::get_if<std::uint64_t>(&m_data)) return *u != 0;
  return false;
}

std::int64_t PropertyValue::get_int64() const {
  if (auto* i = std::get_if<std::int64_t>(&m_data)) return *i;
  // The bits are kept, so a number above the signed maximum turns negative: 18446744073709551615
  // reads as -1.
  if (auto* u = std::get_if<std::uint64_t>(&m_data)) return static_cast<std::int64_t>(*u);
  // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (auto* d = std::get_if<double>(&m_data)) return static_cast<std::int64_t>(*d);
  if (auto* b = std::get_if<bool>(&m_data)) return *b;
  return 0;
}

std::uint64_t PropertyValue::get_uint64() const {
  if (auto* u = std::get_if<std::uint64_t>(&m_data)) return *u;
  // The reverse of the wrap in get_int64(): -1 reads as 18446744073709551615.
  if (auto* i = std::get_if<std::int64_t>(&m_data)) return static_cast<std::uint64_t>(*i);
  if (auto* d = std::get_if<double>(&m_data)) return static_cast<std::uint64_t>(*d);
  if (auto* b = std::get_if<bool>(&m_data)) return *b;
  return 0;
}

double PropertyValue::get_double() const {
  if (auto* d = std::get_if<double>(&m_data)) return *d;
  // A double holds 53 significant bits, so larger integers may round: 9007199254740993 becomes
  // 9007199254740992.
  if (auto* i = std::get_if<std::int64_t>(&m_data)) return static_cast<double>(*i);
  if (auto* u = std::get_if<std::uint64_t>(&m_data)) return static_cast<double>(*u);
  return 0.0;
}

std::string PropertyValue::get_string() const {
  if (auto* s = std::get_if<std::string>(&m_data)) return *s;
  return {};
}

Glib::DateTime PropertyValue::get_date_time() const {
  if (auto* d = std::get_if<Glib::DateTime>(&m_data)) return *d;
  return {};
}

std::vector<std::string> PropertyValue::get_strings() const {
  if (auto* v = std::get_if<std::vector<std::string>>(&m_data)) return *v;
  return {};
}

std::shared_ptr<void> PropertyValue::get_object() const {
  if (auto* o = std::get_if<std::shared_ptr<void>>(&m_data)) return *o;
  return nullptr;
}

std::string PropertyValue::describe() const {
  std::ostringstream out;
  if (m_kind == ValueKind::OBJECT) {
    auto object = get_object();
    if (!object) return "NULL";
    // The type's name is spelled as the compiler's type_info gives it, so this text suits
    // diagnosis, not storage or comparison.
    out << "((" << m_type.name() << "*) " << object.get() << ")";
    return out.str();
  }
  if (m_kind == ValueKind::OTHER) {
    out << "((" << m_type.name() << ") ...)";
    return out.str();
  }
  // The last branch takes what the others leave, the two integers and the double. A stream prints
  // a double with six significant digits by default, so 3.14159265 shows as 3.14159.
  std::visit(
      [&out](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) out << "NULL";
        else if constexpr (std::is_same_v<V, bool>) out << (v ? "TRUE" : "FALSE");
        else if constexpr (std::is_same_v<V, std::string>) out << '"' << v << '"';
        else if constexpr (std::is_same_v<V, Glib::DateTime>) out << (v ? v.format_iso8601().raw() : "NULL");
        else if constexpr (std::is_same_v<V, std::vector<std::string>>) out << v.size() << " strings";
        else if constexpr (std::is_same_v<V, std::shared_ptr<void>>) out << v.get();
        else out << v;
      },
      m_data);
  return out.str();
}

bool PropertyValue::operator==(const PropertyValue& other) const {
  // The alternatives must match before the visit, or std::get below would throw. Equal numbers of
  // different kinds differ: INT 5 is not INT64 5.
  if (m_kind != other.m_kind || m_type != other.m_type || m_data.index() != other.m_data.index()) return false;
  return std::visit(
      [&other](const auto& a) {
        using V = std::decay_t<decltype(a)>;
        const V& b = std::get<V>(other.m_data);
        if constexpr (std::is_same_v<V, Glib::DateTime>) {
          // Two empty date-times are equal and an empty one differs from any set one; equal() is
          // reached only with both set.
          if (!a || !b) return !a && !b;
          return a.equal(b);
        } else {
          // Shared pointers compare by address, so two objects with the same content are still
          // different values.
          return a == b;
        }
      },
      m_data);
}

}  // namespace orvandel::model::core
