#include "vossa/contracts/serialization/ijson_serializer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json-glib/json-glib.h>

#include "marnel/core/object.hpp"

namespace orvandel::vossa::contracts::serialization {

using model::core::Object;
using model::core::PropertyInfo;
using model::core::PropertyValue;
using model::core::ValueKind;

namespace {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct TimeZoneDeleter {
  void operator()(GTimeZone* tz) const { g_time_zone_unref(tz); }
};

void write_value(JsonBuilder* builder, const PropertyValue& value) {
  switch (value.kind()) {
    case ValueKind::BOOLEAN: json_builder_add_boolean_value(builder, value.get_bool()); break;
    case ValueKind::CHAR:
    case ValueKind::INT:
    case ValueKind::LONG:
    case ValueKind::INT64:
    case ValueKind::ENUM: json_builder_add_int_value(builder, value.get_int64()); break;
    case ValueKind::UCHAR:
    case ValueKind::UINT:
    case ValueKind::ULONG:
    case ValueKind::UINT64:
      // The bits as a signed number: 2^63 and above come out negative and read back unchanged.
      json_builder_add_int_value(builder, static_cast<gint64>(value.get_uint64()));
      break;
    case ValueKind::FLAGS: json_builder_add_int_value(builder, static_cast<guint32>(value.get_uint64())); break;
    case ValueKind::FLOAT:
    case ValueKind::DOUBLE: json_builder_add_double_value(builder, value.get_double()); break;
    case ValueKind::STRING: json_builder_add_string_value(builder, value.get_string().c_str()); break;
    case ValueKind::DATE_TIME: {
      Glib::DateTime date_time = value.get_date_time();
      GCharPtr text(date_time ? g_date_time_format_iso8601(date_time.gobj()) : nullptr);
      json_builder_add_string_value(builder, text ? text.get() : "");
      break;
    }
    case ValueKind::STRING_ARRAY:
      json_builder_begin_array(builder);
      for (const auto& s : value.get_strings()) json_builder_add_string_value(builder, s.c_str());
      json_builder_end_array(builder);
      break;
    case ValueKind::NONE:
    case ValueKind::OBJECT:
    case ValueKind::OTHER:
      // Nested objects are not written out: only a diagnostic text of the value.
      json_builder_add_string_value(builder, value.describe().c_str());
      break;
  }
}

// json-glib's getters read a value node only; any other node gives the zero value of the kind.
bool is_value(JsonNode* node) { return JSON_NODE_HOLDS_VALUE(node); }
gint64 node_int(JsonNode* node) { return is_value(node) ? json_node_get_int(node) : 0; }
double node_double(JsonNode* node) { return is_value(node) ? json_node_get_double(node) : 0.0; }
bool node_bool(JsonNode* node) { return is_value(node) && json_node_get_boolean(node); }
std::string node_string(JsonNode* node) {
  const char* s = is_value(node) ? json_node_get_string(node) : nullptr;
  return s ? s : "";
}

Glib::DateTime parse_date_time(const std::string& text) {
  std::unique_ptr<GTimeZone, TimeZoneDeleter> utc(g_time_zone_new_utc());
  GDateTime* parsed = g_date_time_new_from_iso8601(text.c_str(), utc.get());
  return parsed ? Glib::wrap(parsed) : Glib::DateTime();
}

// The member's value in the property's type, or an unset value when the property keeps its own.
PropertyValue read_value(const PropertyInfo& property, JsonNode* node) {
  switch (property.kind) {
    case ValueKind::BOOLEAN: return PropertyValue::from_bool(node_bool(node));
    case ValueKind::CHAR: return PropertyValue::from_signed(property.kind, static_cast<gint8>(node_int(node)));
    case ValueKind::UCHAR: return PropertyValue::from_unsigned(property.kind, static_cast<guint8>(node_int(node)));
    case ValueKind::INT:
    case ValueKind::ENUM: return PropertyValue::from_signed(property.kind, static_cast<gint32>(node_int(node)));
    case ValueKind::UINT:
    case ValueKind::FLAGS: return PropertyValue::from_unsigned(property.kind, static_cast<guint32>(node_int(node)));
    case ValueKind::LONG: return PropertyValue::from_signed(property.kind, static_cast<glong>(node_int(node)));
    case ValueKind::ULONG: return PropertyValue::from_unsigned(property.kind, static_cast<gulong>(node_int(node)));
    case ValueKind::INT64: return PropertyValue::from_signed(property.kind, node_int(node));
    case ValueKind::UINT64: return PropertyValue::from_unsigned(property.kind, static_cast<guint64>(node_int(node)));
    case ValueKind::FLOAT: return PropertyValue::from_double(property.kind, static_cast<float>(node_double(node)));
    case ValueKind::DOUBLE: return PropertyValue::from_double(property.kind, node_double(node));
    case ValueKind::STRING: return PropertyValue::from_string(node_string(node));
    case ValueKind::DATE_TIME: return PropertyValue::from_date_time(parse_date_time(node_string(node)));
    case ValueKind::STRING_ARRAY: {
      if (!JSON_NODE_HOLDS_ARRAY(node)) return {};
      JsonArray* array = json_node_get_array(node);
      std::vector<std::string> strings;
      const guint length = json_array_get_length(array);
      strings.reserve(length);
      for (guint i = 0; i < length; ++i) strings.push_back(node_string(json_array_get_element(array, i)));
      return PropertyValue::from_strings(std::move(strings));
    }
    case ValueKind::NONE:
    case ValueKind::OBJECT:
    case ValueKind::OTHER: break;
  }
  g_warning("Type: %s -> %s", property.name.c_str(), model::core::value_kind_name(property.kind));
  return {};
}

}  // namespace

void IJsonSerializer::serialize(JsonBuilder* builder, const Object& object) { serialize_properties(builder, object); }

void IJsonSerializer::deserialize(JsonObject* json_object, Object& object) {
  deserialize_properties(json_object, object);
}

void IJsonSerializer::serialize_properties(JsonBuilder* builder, const Object& object) {
  g_return_if_fail(builder != nullptr);
  for (const PropertyInfo* property : object.get_class_info().properties()) {
    if (!property->writable() || !property->get) continue;
    json_builder_set_member_name(builder, property->name.c_str());
    write_value(builder, property->get(object));
  }
}

void IJsonSerializer::deserialize_properties(JsonObject* json_object, Object& object) {
  g_return_if_fail(json_object != nullptr);
  const auto& info = object.get_class_info();
  JsonObjectIter iter;
  const char* name = nullptr;
  JsonNode* node = nullptr;
  json_object_iter_init_ordered(&iter, json_object);
  while (json_object_iter_next_ordered(&iter, &name, &node)) {
    if (g_strcmp0(name, "class") == 0) continue;
    const PropertyInfo* property = info.find_property(name);
    // A construct-only property cannot change once the object exists.
    if (!property || !property->writable() || (property->flags & model::core::CONSTRUCT_ONLY)) continue;
    PropertyValue value = read_value(*property, node);
    if (value.is_set()) property->set(object, value);
  }
}

}  // namespace orvandel::vossa::contracts::serialization
