/*
 * Moves property values between an object and JSON by walking the object's property table. Writing
 * visits the properties and hands each value to write_value, which picks the JSON form from the
 * value's kind. Reading visits the JSON members instead, looks each name up and lets read_member
 * convert the node through NodeMember, so a property without a member keeps its value. The virtual
 * pair only forwards to the static pair, which keeps no state between calls.
 */
#include "vossa/contracts/serialization/ijson_serializer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json-glib/json-glib.h>

#include "marnel/core/object.hpp"
#include "vossa/contracts/serialization/member_reading.hpp"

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

// Each kind must add exactly one value, since the caller has just set a member name that waits for
// it; a whole array counts as one.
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
    // Widened from 32 unsigned bits, so a set top bit stays positive: 0x80000000 is written as
    // 2147483648, and the cast to guint32 in read_member restores it.
    case ValueKind::FLAGS: json_builder_add_int_value(builder, static_cast<guint32>(value.get_uint64())); break;
    case ValueKind::FLOAT:
    case ValueKind::DOUBLE: json_builder_add_double_value(builder, value.get_double()); break;
    case ValueKind::STRING: json_builder_add_string_value(builder, value.get_string().c_str()); break;
    case ValueKind::DATE_TIME: {
      Glib::DateTime date_time = value.get_date_time();
      // The formatted text is newly allocated and GCharPtr frees it; an empty date-time is not
      // passed to GLib and is written as an empty string.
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
struct NodeMember {
  JsonNode* node;

  bool is_value() const { return JSON_NODE_HOLDS_VALUE(node); }
  gint64 int_value() const { return is_value() ? json_node_get_int(node) : 0; }
  double double_value() const { return is_value() ? json_node_get_double(node) : 0.0; }
  bool bool_value() const { return is_value() && json_node_get_boolean(node); }
  std::string string_value() const {
    // The getter gives null for a value that is not a string, such as 5, so the pointer is tested
    // again before it becomes a std::string.
    const char* s = is_value() ? json_node_get_string(node) : nullptr;
    return s ? s : "";
  }
  bool is_array() const { return JSON_NODE_HOLDS_ARRAY(node); }
  std::size_t size() const { return json_array_get_length(json_node_get_array(node)); }
  NodeMember at(std::size_t i) const {
    return {json_array_get_element(json_node_get_array(node), static_cast<guint>(i))};
  }
};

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
  // Ordered iteration follows the order in which the members were added, so when "line_width" and
  // "line-width" both occur, the later one is set last.
  json_object_iter_init_ordered(&iter, json_object);
  while (json_object_iter_next_ordered(&iter, &name, &node)) {
    if (g_strcmp0(name, "class") == 0) continue;
    const PropertyInfo* property = info.find_property(name);
    // A construct-only property cannot change once the object exists.
    if (!property || !property->writable() || (property->flags & model::core::CONSTRUCT_ONLY)) continue;
    PropertyValue value = read_member(*property, NodeMember{node});
    // An unset value means that the member does not fit, for example a number given for a string
    // array; the property then keeps its value. A JSON null for an integer property, by contrast,
    // arrives as 0 and is set.
    if (value.is_set()) property->set(object, value);
  }
}

}  // namespace orvandel::vossa::contracts::serialization
