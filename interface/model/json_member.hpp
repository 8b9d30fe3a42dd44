#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "interface/model/content_tree.hpp"

namespace orvandel::interface::model::json_member {

// Members of model files read without trusting their types: a member of another type than asked
// reads as absent.

inline ContentValue value_node(ContentValue object, const char* name) {
  ContentValue node = object.member(name);
  return node.is_value() ? node : ContentValue();
}

inline std::optional<std::string> string_of(ContentValue node) {
  if (auto text = node.get_string()) return std::string(*text);
  return std::nullopt;
}

inline std::optional<std::string> get_string(ContentValue object, const char* name) {
  return string_of(value_node(object, name));
}

// An integer member; a number with a fraction is cut to its whole part.
inline std::optional<std::int64_t> integer_of(ContentValue node) {
  const auto type = node.type();
  if (type == ContentValue::Type::INTEGER || type == ContentValue::Type::DOUBLE || type == ContentValue::Type::BOOLEAN)
    return node.get_int();
  return std::nullopt;
}

inline std::optional<std::int64_t> get_integer(ContentValue object, const char* name) {
  return integer_of(value_node(object, name));
}

inline ContentValue get_object(ContentValue object, const char* name) {
  ContentValue node = object.member(name);
  return node.is_object() ? node : ContentValue();
}

}  // namespace orvandel::interface::model::json_member
