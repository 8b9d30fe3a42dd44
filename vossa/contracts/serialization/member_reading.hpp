#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glib.h>

#include "marnel/core/object.hpp"

namespace orvandel::vossa::contracts::serialization {

// A member's date-time text as the serialisation contract reads it: ISO 8601, UTC when it names no
// zone; an empty value when it does not read.
inline Glib::DateTime read_date_time(const std::string& text) {
  GTimeZone* utc = g_time_zone_new_utc();
  GDateTime* parsed = g_date_time_new_from_iso8601(text.c_str(), utc);
  g_time_zone_unref(utc);
  return parsed ? Glib::wrap(parsed) : Glib::DateTime();
}

// The value a member gives the property, in the property's type; unset when the property keeps
// its own. `Member` is any form of a parsed JSON value that answers as json-glib's node getters do
// behind a value-node check: int_value(), double_value(), bool_value() and string_value() give the
// kind's zero for null and containers; is_array(), size() and at(i) walk an array.
template <class Member>
model::core::PropertyValue read_member(const model::core::PropertyInfo& property, const Member& member) {
  using model::core::PropertyValue;
  using model::core::ValueKind;
  switch (property.kind) {
    case ValueKind::BOOLEAN: return PropertyValue::from_bool(member.bool_value());
    case ValueKind::CHAR: return PropertyValue::from_signed(property.kind, static_cast<gint8>(member.int_value()));
    case ValueKind::UCHAR: return PropertyValue::from_unsigned(property.kind, static_cast<guint8>(member.int_value()));
    case ValueKind::INT:
    case ValueKind::ENUM: return PropertyValue::from_signed(property.kind, static_cast<gint32>(member.int_value()));
    case ValueKind::UINT:
    case ValueKind::FLAGS: return PropertyValue::from_unsigned(property.kind, static_cast<guint32>(member.int_value()));
    case ValueKind::LONG: return PropertyValue::from_signed(property.kind, static_cast<glong>(member.int_value()));
    case ValueKind::ULONG: return PropertyValue::from_unsigned(property.kind, static_cast<gulong>(member.int_value()));
    case ValueKind::INT64: return PropertyValue::from_signed(property.kind, member.int_value());
    case ValueKind::UINT64:
      return PropertyValue::from_unsigned(property.kind, static_cast<guint64>(member.int_value()));
    case ValueKind::FLOAT: return PropertyValue::from_double(property.kind, static_cast<float>(member.double_value()));
    case ValueKind::DOUBLE: return PropertyValue::from_double(property.kind, member.double_value());
    case ValueKind::STRING: return PropertyValue::from_string(member.string_value());
    case ValueKind::DATE_TIME: return PropertyValue::from_date_time(read_date_time(member.string_value()));
    case ValueKind::STRING_ARRAY: {
      if (!member.is_array()) return {};
      std::vector<std::string> strings;
      const std::size_t length = member.size();
      strings.reserve(length);
      for (std::size_t i = 0; i < length; ++i) strings.push_back(member.at(i).string_value());
      return PropertyValue::from_strings(std::move(strings));
    }
    case ValueKind::NONE:
    case ValueKind::OBJECT:
    case ValueKind::OTHER: break;
  }
  g_warning("Type: %s -> %s", property.name.c_str(), model::core::value_kind_name(property.kind));
  return {};
}

}  // namespace orvandel::vossa::contracts::serialization
