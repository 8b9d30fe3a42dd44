#pragma once

#include <optional>
#include <string>

#include <json-glib/json-glib.h>

namespace orvandel::interface::model::json_member {

// Members of model files read without trusting their types: a member of another type than asked
// reads as absent.

inline JsonNode* value_node(JsonObject* object, const char* name) {
  JsonNode* node = object ? json_object_get_member(object, name) : nullptr;
  return node && JSON_NODE_HOLDS_VALUE(node) ? node : nullptr;
}

inline std::optional<std::string> string_of(JsonNode* node) {
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return std::nullopt;
  const char* text = json_node_get_string(node);
  return std::string(text ? text : "");
}

inline std::optional<std::string> get_string(JsonObject* object, const char* name) {
  return string_of(value_node(object, name));
}

// An integer member; a number with a fraction is cut to its whole part.
inline std::optional<gint64> integer_of(JsonNode* node) {
  if (!node || !JSON_NODE_HOLDS_VALUE(node)) return std::nullopt;
  const GType type = json_node_get_value_type(node);
  if (type == G_TYPE_INT64 || type == G_TYPE_DOUBLE || type == G_TYPE_BOOLEAN) return json_node_get_int(node);
  return std::nullopt;
}

inline std::optional<gint64> get_integer(JsonObject* object, const char* name) {
  return integer_of(value_node(object, name));
}

inline JsonObject* get_object(JsonObject* object, const char* name) {
  JsonNode* node = object ? json_object_get_member(object, name) : nullptr;
  return node && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

}  // namespace orvandel::interface::model::json_member
