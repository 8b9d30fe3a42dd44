/*
 * Converts between the properties of a model object and the members of a JSON object, driven by
 * the object's class info. write() adds members to a JsonBuilder, leaving out most values equal to
 * the default. read() takes each member through the same steps: find the property, test the range,
 * convert, test the text size, set, then compare what the property holds. A member that fails is
 * described in the Reading's problems and the rest are still read, while members without a
 * property are copied so that write_members() can put them back. Numbers that the JSON library
 * would not carry exactly travel as text through SettingFile.
 */
#include "interface/setting/section_json.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <json-glib/json-glib.h>

#include "interface/setting/iso_date.hpp"
#include "interface/setting/setting_file.hpp"
#include "marnel/core/object.hpp"

namespace orvandel::interface::setting {

using model::core::Object;
using model::core::PropertyInfo;
using model::core::PropertyValue;
using model::core::ValueKind;

namespace {

// ENUM counts as signed here and FLAGS as unsigned below, the same split the preference rows use
// when they write numbers.
bool is_signed_kind(ValueKind kind) {
  return kind == ValueKind::CHAR || kind == ValueKind::INT || kind == ValueKind::LONG || kind == ValueKind::INT64 ||
         kind == ValueKind::ENUM;
}

bool is_unsigned_kind(ValueKind kind) {
  return kind == ValueKind::UCHAR || kind == ValueKind::UINT || kind == ValueKind::ULONG || kind == ValueKind::UINT64 ||
         kind == ValueKind::FLAGS;
}

// Null, arrays and objects hold no value type; G_TYPE_NONE for them matches none of the type tests
// in read_value.
GType value_type(JsonNode* node) { return JSON_NODE_HOLDS_VALUE(node) ? json_node_get_value_type(node) : G_TYPE_NONE; }

// The shortest text that reads back as `value`; json-glib's own would turn 1e308 into "1e+308.0".
std::string double_text(double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) return "0";
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  // 17 significant digits are enough for any double, and fewer often do: 0.1 reads back at 15,
  // 1.0/3 needs 16, and 0.1 + 0.2 needs 17 and gives "0.30000000000000004".
  for (int digits = 15; digits <= 17; ++digits) {
    const std::string format = "%." + std::to_string(digits) + "g";
    // The g_ascii functions use a point as decimal separator in every locale; printf could write a
    // comma, which is not valid JSON.
    g_ascii_formatd(buffer, sizeof buffer, format.c_str(), value);
    if (g_ascii_strtod(buffer, nullptr) == value) break;
  }
  std::string text = buffer;
  // Keeps a whole number recognisable as a fraction type: 2 is written "2.0", while "1e+308"
  // already has its exponent and stays.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// Adds exactly one JSON value, so the caller must have set a member name first.
void write_value(JsonBuilder* builder, const PropertyValue& value) {
  const ValueKind kind = value.kind();
  if (kind == ValueKind::BOOLEAN) json_builder_add_boolean_value(builder, value.get_bool());
  else if (is_signed_kind(kind)) json_builder_add_int_value(builder, value.get_int64());
  else if (is_unsigned_kind(kind)) {
    const std::uint64_t number = value.get_uint64();
    // The builder's integers are signed 64-bit. 9223372036854775807 still goes in as an integer,
    // and 9223372036854775808 would turn negative in the cast, so it is added as text.
    if (number > static_cast<std::uint64_t>(G_MAXINT64)) SettingFile::add_number_text(builder, std::to_string(number));
    else json_builder_add_int_value(builder, static_cast<gint64>(number));
  } else if (kind == ValueKind::FLOAT || kind == ValueKind::DOUBLE)
    SettingFile::add_number_text(builder, double_text(value.get_double()));
  else if (kind == ValueKind::STRING) json_builder_add_string_value(builder, value.get_string().c_str());
  else if (kind == ValueKind::DATE_TIME)
    json_builder_add_string_value(builder, IsoDate::format(value.get_date_time()).c_str());
  else if (kind == ValueKind::STRING_ARRAY) {
    json_builder_begin_array(builder);
    for (const auto& s : value.get_strings()) json_builder_add_string_value(builder, s.c_str());
    json_builder_end_array(builder);
  } else {
    // A kind without a JSON form still needs a value, because the member name has already been
    // written.
    json_builder_add_null_value(builder);
  }
}

// The member as the property's type, or an unset value when it is of another JSON type. A number
// comes at its full width; whether the property holds it is tested on setting it.
PropertyValue read_value(const PropertyInfo& property, JsonNode* node) {
  const GType type = value_type(node);
  const ValueKind kind = property.kind;
  if (const auto number = SettingFile::number_text(node)) {
    // A number kept as it was written: a fraction, or an integer past 64 bits.
    if (kind == ValueKind::FLOAT || kind == ValueKind::DOUBLE)
      return PropertyValue::from_double(kind, g_ascii_strtod(number->c_str(), nullptr));
    // Only plain digits may reach an unsigned property: "1.5", "1e3" and "-1" end up unset.
    if (is_unsigned_kind(kind) && number->find_first_of(".eE-") == std::string::npos) {
      // g_ascii_strtoull reports overflow through errno and does not clear it on success, so an
      // older ERANGE would be mistaken for a new one.
      errno = 0;
      const std::uint64_t v = g_ascii_strtoull(number->c_str(), nullptr, 10);
      if (errno != ERANGE) return PropertyValue::from_unsigned(kind, v);
    }
    return {};
  }
  if (kind == ValueKind::BOOLEAN) {
    if (type == G_TYPE_BOOLEAN) return PropertyValue::from_bool(json_node_get_boolean(node));
  } else if (is_signed_kind(kind) || is_unsigned_kind(kind)) {
    if (type == G_TYPE_INT64) {
      const gint64 v = json_node_get_int(node);
      if (is_signed_kind(kind)) return PropertyValue::from_signed(kind, v);
      // A negative number does not get this far from read(), which has turned it away through
      // beyond_range, so the cast keeps the value.
      return PropertyValue::from_unsigned(kind, static_cast<std::uint64_t>(v));
    }
  } else if (kind == ValueKind::FLOAT || kind == ValueKind::DOUBLE) {
    // An integer is accepted too, so a hand-written 2 works for a property that is written as 2.0.
    if (type == G_TYPE_INT64 || type == G_TYPE_DOUBLE)
      return PropertyValue::from_double(kind, json_node_get_double(node));
  } else if (kind == ValueKind::STRING) {
    // Null reads as empty text for a STRING property; for the other kinds it gives an unset value.
    if (JSON_NODE_HOLDS_NULL(node)) return PropertyValue::from_string({});
    if (type == G_TYPE_STRING) return PropertyValue::from_string(json_node_get_string(node));
  } else if (kind == ValueKind::DATE_TIME) {
    if (type == G_TYPE_STRING) {
      return PropertyValue::from_date_time(IsoDate::parse(json_node_get_string(node)));
    }
  } else if (kind == ValueKind::STRING_ARRAY) {
    if (JSON_NODE_HOLDS_ARRAY(node)) {
      std::vector<std::string> strings;
      JsonArray* array = json_node_get_array(node);
      for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        // Elements that are not strings are dropped and the rest kept in order: ["a", 1, "b"]
        // gives "a" and "b".
        if (value_type(element) == G_TYPE_STRING) strings.emplace_back(json_node_get_string(element));
      }
      return PropertyValue::from_strings(std::move(strings));
    }
  }
  return {};
}

// An integer the property's kind cannot hold at all: past 64 bits, or below zero for an unsigned
// one (which would otherwise come back huge).
bool beyond_range(const PropertyInfo& property, JsonNode* node) {
  const ValueKind kind = property.kind;
  if (!is_signed_kind(kind) && !is_unsigned_kind(kind)) return false;
  if (const auto number = SettingFile::number_text(node)) {
    // A fraction is a matter of type, not of range, so read_value is left to refuse it.
    if (number->find_first_of(".eE") != std::string::npos) return false;
    // An integer kept as text did not fit a signed 64-bit number, so no signed kind can hold it,
    // and a minus sign rules out the unsigned ones. Only digits for an unsigned kind still need
    // parsing: 18446744073709551615 fits and 18446744073709551616 gives ERANGE.
    if (is_signed_kind(kind) || number->front() == '-') return true;
    errno = 0;
    g_ascii_strtoull(number->c_str(), nullptr, 10);
    return errno == ERANGE;
  }
  return is_unsigned_kind(kind) && value_type(node) == G_TYPE_INT64 && json_node_get_int(node) < 0;
}

// Counts bytes, not characters, and adds up the strings of an array. Other kinds count as 0 and so
// pass any limit.
std::size_t text_size(const PropertyValue& value) {
  if (value.kind() == ValueKind::STRING) return value.get_string().size();
  std::size_t size = 0;
  if (value.kind() == ValueKind::STRING_ARRAY)
    for (const auto& text : value.get_strings()) size += text.size();
  return size;
}

// Whether the property now holds the number it was given (a narrower property wraps it).
bool holds(const PropertyValue& given, const PropertyValue& held) {
  // Both sides are compared at 64 bits, which shows a wrap: 300 put into an 8-bit unsigned
  // property comes back as 44.
  if (is_signed_kind(given.kind())) return held.get_int64() == given.get_int64();
  if (is_unsigned_kind(given.kind())) return held.get_uint64() == given.get_uint64();
  // Fractions are not compared, since rounding is expected there: 0.1 kept as a float differs from
  // 0.1 as a double.
  return true;
}

struct NodeUnref {
  void operator()(JsonNode* node) const { json_node_unref(node); }
};

}  // namespace

// Adds members only, so the caller must have an object open in the builder and close it
// afterwards.
void SectionJson::write(JsonBuilder* builder, const Object& section) {
  const auto& info = section.get_class_info();
  // A fresh object of the same class supplies the defaults. If the class cannot create one,
  // nothing counts as default and every readable, writable property is written.
  const std::shared_ptr<Object> defaults = info.create();
  for (const PropertyInfo* property : info.properties()) {
    if (!property->writable() || !property->get) continue;
    const PropertyValue value = property->get(section);
    // Text is always written; a date-time is written by its section as ISO text or "".
    const bool always = property->kind == ValueKind::STRING || property->kind == ValueKind::DATE_TIME;
    if (!always && defaults && value == property->get(*defaults)) continue;
    json_builder_set_member_name(builder, property->name.c_str());
    write_value(builder, value);
  }
}

SectionJson::Reading SectionJson::read(JsonObject* json, Object& section, std::size_t text_limit) {
  Reading reading;
  const auto& info = section.get_class_info();
  JsonObjectIter iter;
  const char* name = nullptr;
  JsonNode* node = nullptr;
  json_object_iter_init_ordered(&iter, json);
  while (json_object_iter_next_ordered(&iter, &name, &node)) {
    const PropertyInfo* property = info.find_property(name);
    if (!property) {
      // The copy has its own reference count, so the Members stay valid after `json` is released.
      reading.unknown.emplace_back(name, std::shared_ptr<JsonNode>(json_node_copy(node), NodeUnref()));
      continue;
    }
    // A known but read-only member is passed over silently: it is neither a problem nor kept as
    // unknown.
    if (!property->writable()) continue;
    // Must come before read_value, which would cast -1 for an unsigned property to
    // 18446744073709551615.
    if (beyond_range(*property, node)) {
      reading.problems.push_back(std::string(name) + ": " + _("out of range"));
      continue;
    }
    PropertyValue value = read_value(*property, node);
    if (!value.is_set()) {
      reading.problems.push_back(std::string(name) + ": " + _("not of its type"));
      continue;
    }
    if (text_size(value) > text_limit) {
      reading.problems.push_back(std::string(name) + ": " +
                                 Glib::ustring::compose(_("%1 bytes, more than %2"), text_size(value), text_limit));
      continue;
    }
    // Remembered because the range of a narrower property shows only after setting it. If the
    // value did not hold, the old one is put back; a property that cannot be read skips both the
    // comparison and the return.
    const PropertyValue before = property->get ? property->get(section) : PropertyValue();
    property->set(section, value);
    if (property->get && !holds(value, property->get(section))) {
      if (before.is_set()) property->set(section, before);
      reading.problems.push_back(std::string(name) + ": " + _("out of range"));
    }
  }
  return reading;
}

void SectionJson::write_members(JsonBuilder* builder, const Members& members) {
  for (const auto& [name, node] : members) {
    json_builder_set_member_name(builder, name.c_str());
    // The builder takes ownership of the node it is given, so it gets a copy and `members` can be
    // written again.
    json_builder_add_value(builder, json_node_copy(node.get()));
  }
}

// Collects the members that `known` does not recognise, in file order; `data` is handed to it
// untouched.
SectionJson::Members SectionJson::copy_members(JsonObject* json, bool (*known)(const char*, const void*),
                                               const void* data) {
  Members members;
  JsonObjectIter iter;
  const char* name = nullptr;
  JsonNode* node = nullptr;
  json_object_iter_init_ordered(&iter, json);
  while (json_object_iter_next_ordered(&iter, &name, &node))
    if (!known(name, data)) members.emplace_back(name, std::shared_ptr<JsonNode>(json_node_copy(node), NodeUnref()));
  return members;
}

// Joins the entries with "; " and gives empty text when there are none.
std::string SectionJson::describe(const std::vector<std::string>& problems) {
  std::string text;
  for (const auto& problem : problems) text += (text.empty() ? "" : "; ") + problem;
  return text;
}

}  // namespace orvandel::interface::setting
