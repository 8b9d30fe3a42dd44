/*
 * Reads the service's JSON answer into a version record. The text is parsed under JsonGuard, then
 * each known member is copied only if it has the expected type, so a wrongly typed member counts
 * as a missing one and the default stays. The parser is released on every return and on the parse
 * error.
 */
#include "interface/business/app_version.hpp"

#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::business {

namespace {

void read_text(JsonObject* object, const char* name, std::string& field) {
  if (!json_object_has_member(object, name)) return;
  JsonNode* node = json_object_get_member(object, name);
  if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
    field = json_node_get_string(node);
}

}  // namespace

std::shared_ptr<AppVersion> AppVersion::parse(const std::string& text) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  if (!vossa::helpers::JsonGuard::load_data(parser, text, _("The version record"), &error)) {
    g_object_unref(parser);
    // Glib::Error takes over the GError, so it is not freed here.
    throw Glib::Error(error);
  }
  JsonNode* root = json_parser_get_root(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
    g_object_unref(parser);
    return nullptr;
  }
  JsonObject* object = json_node_get_object(root);
  auto record = std::make_shared<AppVersion>();
  read_text(object, "version", record->version);
  read_text(object, "product", record->product);
  read_text(object, "branch", record->branch);
  read_text(object, "features", record->features);
  read_text(object, "arch", record->arch);
  read_text(object, "os", record->os);
  if (json_object_has_member(object, "policy")) {
    JsonNode* node = json_object_get_member(object, "policy");
    if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_INT64) {
      gint64 value = json_node_get_int(node);
      // The range is checked before narrowing, because a cast alone would turn 256 into 0 and so
      // change its meaning.
      if (value >= 0 && value <= 255) record->policy = static_cast<std::uint8_t>(value);
    }
  }
  if (json_object_has_member(object, "packages")) {
    JsonNode* node = json_object_get_member(object, "packages");
    if (JSON_NODE_HOLDS_ARRAY(node)) {
      JsonArray* array = json_node_get_array(node);
      for (guint i = 0; i < json_array_get_length(array); ++i) {
        JsonNode* element = json_array_get_element(array, i);
        // Elements that are not strings are skipped; the others keep their order.
        if (JSON_NODE_HOLDS_VALUE(element) && json_node_get_value_type(element) == G_TYPE_STRING)
          record->packages.emplace_back(json_node_get_string(element));
      }
    }
  }
  // The parser owns the tree that the nodes point into, so it is released only after the strings
  // have been copied.
  g_object_unref(parser);
  return record;
}

}  // namespace orvandel::interface::business
